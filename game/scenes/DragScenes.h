// The scenes of the drag games: the silhouette stages "Game0204" to "Game0209" and the puzzle
// stages "Game0304" to "Game0309".
//
// World layout (the first scene's camera: 11.25 x 20 units on 9:16): everything lies within
// x -5.3..5.3 and y -9..7; the strip above y 7 belongs to the back and retry buttons. Each
// scene holds its controller on "GameController", a background ("bg<stage>", behind
// everything), the objects the controller is wired to and a particle burst for the
// completed stage.
//
// Silhouette stages: the figures "fig<stage>_01".. of atlas "game<stage>" make the picture in
// the upper part ("Targets"); each figure's silhouette is its own sprite drawn near-black.
// Three layouts of start positions ("SpringPoints") lie in the lower part.
//
// Puzzle stages: the image "puzzle<stage>" is cut into six squares, "fig<stage>_piece1" (top
// left) to "fig<stage>_piece6" (bottom right), 3.3 units each; the board ("Board", a faint
// frame) sits in the middle with the layouts of the loose pieces above and below it.
//
// Missing art leaves the pieces without pictures (GameArt warns once per name); the stages
// still play. Main thread only; builder code.
#pragma once

#include <array>
#include <string_view>

#include "engine/core/Scene.h"
#include "engine/render/SpriteAtlas.h"
#include "game/scenes/GameArt.h"

namespace Tavrek::Fyndle17::Scenes {

struct SilhouetteStage {
    std::string_view id;
    int figures;
};
inline constexpr std::array<SilhouetteStage, 5> kSilhouetteStages{
    {{"0204", 5}, {"0206", 5}, {"0207", 6}, {"0208", 4}, {"0209", 5}}};
inline constexpr std::array<std::string_view, 5> kPuzzleStages{"0304", "0305", "0306", "0307",
                                                               "0309"};

// Register the builders of the ten stage scenes and the fields automation reads
// (Draggable, ShapeSnapTarget). `art` gives the asset folder and the single images; it is
// copied, so it need not outlive the call.
void RegisterSilhouetteStages(GameArt& art);
void RegisterPuzzleStages(GameArt& art);

// The six pieces of a puzzle picture: three columns by two rows, "fig<stage>_piece1" at the top
// left to "..._piece6" at the bottom right, each drawn 3.3 units wide. An empty atlas when
// there is no picture.
engine::SpriteAtlasPtr CutPuzzlePicture(const engine::SpritePtr& picture, std::string_view stage);

// One stage scene. `stageArt` holds the stage's atlas (silhouettes); `art` the images.
void BuildSilhouetteStage(engine::Scene& scene, GameArt& stageArt, const SilhouetteStage& stage);
void BuildPuzzleStage(engine::Scene& scene, GameArt& art, std::string_view stage);

}  // namespace Tavrek::Fyndle17::Scenes
