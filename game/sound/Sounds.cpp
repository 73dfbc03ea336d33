/*
 * Free functions that let game code play sounds and flip the player's switches without holding the
 * game manager, which is looked up again on each call.
 */
#include "game/sound/Sounds.h"

#include <string>

#include "engine/platform/Prefs.h"
#include "game/core/GameManager.h"

namespace Tavrek::Fyndle17 {

void PlaySE(std::string_view id) {
    if (GameManager* gm = GameManager::Instance()) gm->playSE(std::string(id), kEffectVolume);
}

void PlayBGM(std::string_view id) {
    if (GameManager* gm = GameManager::Instance()) gm->playBGM(std::string(id), kMusicDelaySeconds);
}

void PlayTitleBGM() {
    PlayBGM(kTitleMusic);
}

bool ReadSoundSwitch(SoundSwitchState& cache, std::string_view key) {
    // Only the unknown state reaches the store; a stored 0 and a stored 2 both become off.
    if (cache == SoundSwitchState::unknown)
        cache = engine::Prefs::GetInt(key, 1) == 1 ? SoundSwitchState::on : SoundSwitchState::off;
    return cache == SoundSwitchState::on;
}

void WriteSoundSwitch(SoundSwitchState& cache, std::string_view key, bool on) {
    // Updating the cache along with the store lets the next ReadSoundSwitch see the new value
    // without reading the store again.
    cache = on ? SoundSwitchState::on : SoundSwitchState::off;
    engine::Prefs::SetInt(key, on ? 1 : 0);
    engine::Prefs::Save();
}

void SetMusicSwitch(bool on) {
    GameManager* gm = GameManager::Instance();
    if (!gm) return;
    // Switched on before playBGM, because the manager plays no music while the switch is off.
    gm->setMusicOn(on);
    if (on)
        gm->playBGM(std::string(kTitleMusic), kMusicDelaySeconds);
    else
        gm->stopBGM();
}

void SetSESwitch(bool on) {
    if (GameManager* gm = GameManager::Instance()) gm->setSEOn(on);
}

}  // namespace Tavrek::Fyndle17
