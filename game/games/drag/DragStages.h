// The stages of the silhouette game (Game02) and the puzzle game (Game03): each fixes its
// stage identifier and, where it differs from "neutral", its music (always half a second after
// the start). Everything else comes from the stage's scene.
#pragma once

#include <string>

#include "game/games/puzzle/Game03.h"
#include "game/games/silhouette/Game02.h"
#include "game/sound/Sounds.h"

namespace Tavrek::Fyndle17 {

// A stage of game kind `Kind` that keeps the kind's music ("neutral").
#define FYNDLE_DRAG_STAGE(Class, Kind, Id)                       \
    class Class : public engine::Cloneable<Class, Kind> {        \
      public:                                                    \
        std::string typeName() const override { return #Class; } \
                                                                 \
      protected:                                                 \
        std::string GetStageId() const override { return Id; }   \
    };

// A stage with music of its own.
#define FYNDLE_DRAG_STAGE_MUSIC(Class, Kind, Id, Music)          \
    class Class : public engine::Cloneable<Class, Kind> {        \
      public:                                                    \
        void playMusic() override { PlayBGM(Music); }            \
        std::string typeName() const override { return #Class; } \
                                                                 \
      protected:                                                 \
        std::string GetStageId() const override { return Id; }   \
    };

FYNDLE_DRAG_STAGE(Game0204, Game02, "0204")
FYNDLE_DRAG_STAGE_MUSIC(Game0206, Game02, "0206", "east")
FYNDLE_DRAG_STAGE(Game0207, Game02, "0207")
FYNDLE_DRAG_STAGE_MUSIC(Game0208, Game02, "0208", "west")
FYNDLE_DRAG_STAGE_MUSIC(Game0209, Game02, "0209", "west")
FYNDLE_DRAG_STAGE_MUSIC(Game0304, Game03, "0304", "west")
FYNDLE_DRAG_STAGE_MUSIC(Game0305, Game03, "0305", "east")
FYNDLE_DRAG_STAGE(Game0306, Game03, "0306")
FYNDLE_DRAG_STAGE_MUSIC(Game0307, Game03, "0307", "west")
FYNDLE_DRAG_STAGE(Game0309, Game03, "0309")

#undef FYNDLE_DRAG_STAGE
#undef FYNDLE_DRAG_STAGE_MUSIC

}  // namespace Tavrek::Fyndle17
