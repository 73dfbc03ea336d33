/*
 * Gives stage controllers their shared start, music and completion effect. GameStart emits its
 * trace before calling the virtual playMusic, so a stage that overrides the music alone keeps the
 * trace.
 */
#include "game/games/GameController.h"

#include "engine/render/ParticleEffect.h"
#include "engine/trace/Trace.h"
#include "game/sound/Sounds.h"

namespace Tavrek::Fyndle17 {

void GameController::GameStart() {
    engine::automation::Trace::Emit("game.start", {{"stage", GetStageId()}});
    playMusic();
}

void GameController::playMusic() {
    PlayBGM("neutral");
}

void GameController::PlayCompleteEffect() {
    engine::automation::Trace::Emit("game.complete", {{"stage", GetStageId()}});
    // The completion trace goes out even when no effect is set.
    if (engine::ParticleEffect* effect = completeEffectPS.get()) effect->Play();
}

void GameController::StopCompleteEffect() {
    if (engine::ParticleEffect* effect = completeEffectPS.get()) effect->Stop();
}

}  // namespace Tavrek::Fyndle17
