/*
 * Plays stage music through the game manager after the shared delay, if one exists.
 */
#include "game/games/DragStages.h"

#include "game/core/GameManager.h"

namespace Tavrek::Fyndle17 {

void PlayDragStageMusic(const char* id) {
    if (GameManager* gm = GameManager::Instance())
        gm->playBGM(id, GameController::kMusicDelaySeconds);
}

}  // namespace Tavrek::Fyndle17
