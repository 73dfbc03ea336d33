// SoundManager: the app's background music and sound effects, chosen by identifier.
//
// - Tables: `bgms` (music) and `sounds` (effects) pair identifiers with clips; the scene
//   builder fills them (LoadTable reads the clips of an asset folder by name), tests give
//   synthesised clips. Awake turns them into lookups; an identifier listed twice in one table
//   keeps its first clip (with a warning).
// - Sources: music plays on the first AudioSource of the object (scene data); effects on a
//   second source that Start adds (initSE). Game code plays through the game manager, which
//   applies the player's switches; this class only honours its own `isSEOn` gate.
// - playBGM(id, delay) never restarts the music already playing; another clip stops the
//   current one at once and starts, looping at normalVolume, `delay` seconds later on the
//   audio clock. An unknown identifier stops the music and leaves silence.
// - playSE plays a one-shot at the given source volume (which also applies to effects still
//   sounding); playSEDelay does so after a wait of game time, testing the gate again then.
//
// Main thread only. Log lines: "playBGM:<id>", "stopBGM", "pauseBGM", "UnPauseBGM".
#pragma once

#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace engine {
class AudioSource;
}

namespace Tavrek::Fyndle17 {

class SoundManager : public engine::Cloneable<SoundManager> {
  public:
    struct Sound {
        std::string id;
        engine::AudioClipPtr clip;
        // A file decoded the first time the sound is asked for, when `clip` is null (long music
        // is not decoded at start-up, only when it is first played).
        std::filesystem::path file;
    };

    // Volume of the music source.
    static inline float normalVolume = 0.4f;

    // The identifiers the app plays, by table.
    static const std::vector<std::string_view>& MusicIds();
    static const std::vector<std::string_view>& EffectIds();

    // One entry per identifier, its clip loaded from "<folder>/<id>.<ext>" with the first of
    // the extensions that exists (wav, ogg); a missing or unreadable file gives a null clip
    // and a warning, so that identifier stays silent.
    // With `deferDecode` each entry only names its file, decoded on first use (a file that
    // turns out to be unreadable then gives a null clip and a warning, once); music found so
    // is streamed (engine::AudioClip::Stream), effects are decoded whole.
    static std::vector<Sound> LoadTable(const std::filesystem::path& folder,
                                        const std::vector<std::string_view>& ids,
                                        bool deferDecode = false);

    // Master gate of the effects (editor value); nothing changes it at run time.
    bool isSEOn = true;
    std::vector<Sound> bgms;
    std::vector<Sound> sounds;

    engine::AudioClipPtr GetBgmAudioClip(const std::string& id) const;
    engine::AudioClipPtr GetSoundAudioClip(const std::string& id) const;

    void playBGM(const std::string& id, float delay);
    void stopBGM();
    void pauseBGM();
    void unpauseBGM();
    void muteBGM();
    void unmuteBGM();
    void initSE();
    void playSE(const std::string& id, float volume);
    void playSEDelay(const std::string& id, float delaySec, float volume);

    // The music source (first AudioSource of the object) and the effect source (null before
    // Start).
    engine::AudioSource* musicSource() const;
    engine::AudioSource* effectSource() const { return seAudioSource.get(); }

    std::string typeName() const override { return "SoundManager"; }

    // Registers "isSEOn", "music" (the clip name on the music source), "musicPlaying",
    // "musicMuted" for automation.
    static void ExposeAutomationFields();

  protected:
    void Awake() override;
    void Start() override { initSE(); }

  private:
    engine::Routine PlaySEAfter(std::string id, float delaySec, float volume);

    engine::Ref<engine::AudioSource> seAudioSource;
    // Filled in Awake; a deferred entry is decoded (and its file forgotten) on first lookup.
    mutable std::map<std::string, Sound, std::less<>> bgmDic;
    mutable std::map<std::string, Sound, std::less<>> soundDic;
};

}  // namespace Tavrek::Fyndle17
