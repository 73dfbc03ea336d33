/*
 * Asks the game manager for stage music after the shared delay, if one exists.
 */
#include "game/games/PairsStages.h"

#include "game/core/GameManager.h"

namespace Tavrek::Fyndle17 {

void PlayStageMusic(const char* id) {
    if (GameManager* gm = GameManager::Instance()) gm->playBGM(id, GameController::kMusicDelaySeconds);
}

}  // namespace Tavrek::Fyndle17
