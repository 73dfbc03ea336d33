// Sounds: the one call with which the game plays a sound, and what the player's two switches do.
//
// - PlaySE(id): the effect at volume 1, through GameManager::playSE (silent while the player
//   has switched effects off). PlayBGM(id): the music after 0.5 s, through GameManager::playBGM
//   (silent while music is off); the same music already playing goes on without a restart.
//   PlayTitleBGM(): the title's music, "title".
// - The switches: stored in the preference store under their key, 1 on and 0 off, saved at
//   once; read once per run into a cache (exactly 1 reads as on, a missing key as on).
//   ReadSoundSwitch / WriteSoundSwitch do that for the game manager, which holds the caches;
//   writing a switch plays and stops nothing.
// - SetMusicSwitch(on): the player's music switch: stores it, then plays the title's music
//   (the switch is turned on the title only) or stops the music. SetSESwitch(on) only stores.
//
// Without a game manager every call does nothing. Main thread only.
#pragma once

#include <cstdint>
#include <string_view>

namespace Tavrek::Fyndle17 {

inline constexpr float kEffectVolume = 1.0f;
inline constexpr float kMusicDelaySeconds = 0.5f;
inline constexpr std::string_view kTitleMusic = "title";

void PlaySE(std::string_view id);
void PlayBGM(std::string_view id);
void PlayTitleBGM();

// A switch's cache: not read from the store yet, on, off.
enum class SoundSwitchState : int32_t { unknown = 0, on = 1, off = 2 };
bool ReadSoundSwitch(SoundSwitchState& cache, std::string_view key);
void WriteSoundSwitch(SoundSwitchState& cache, std::string_view key, bool on);

void SetMusicSwitch(bool on);
void SetSESwitch(bool on);

}  // namespace Tavrek::Fyndle17
