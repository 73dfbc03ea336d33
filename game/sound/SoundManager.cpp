/*
 * Resolves identifiers to clips and plays them on two audio sources of one object, one for music
 * and one for effects. Awake copies the public tables into two maps and lookups read only those
 * maps, so an entry added to a table afterwards is not found. Music needs a source that is already
 * on the object, while effects stay silent until Start has added theirs. An entry that only names
 * a file is loaded inside its first lookup, and the resulting clip stays in the map for later
 * plays.
 */
#include "game/sound/SoundManager.h"

#include <nlohmann/json.hpp>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "engine/automation/FieldRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

namespace Tavrek::Fyndle17 {

// Built on the first call and kept for the whole run. The views point at string literals, so the
// returned reference and its entries stay valid.
const std::vector<std::string_view>& SoundManager::MusicIds() {
    static const std::vector<std::string_view> ids = {"title", "neutral", "east", "west"};
    return ids;
}

const std::vector<std::string_view>& SoundManager::EffectIds() {
    static const std::vector<std::string_view> ids = {
        "button_main",     "button_cancel",  "button",         "chip_grab",
        "chip_correct",    "game01_open",    "game01_correct", "game01_wrong",
        "game01_complete", "game02_correct", "game03_correct", "game0101_mob",
        "game0102_mob",    "game0103_mob",   "game0104_mob",   "game0105_mob"};
    return ids;
}

// The result has the length and order of ids, because an entry is pushed even when no file exists.
// A found entry has either clip or file filled in, depending on deferDecode; Lookup relies on that
// split.
std::vector<SoundManager::Sound> SoundManager::LoadTable(const std::filesystem::path& folder,
                                                         const std::vector<std::string_view>& ids,
                                                         bool deferDecode) {
    std::vector<Sound> table;
    table.reserve(ids.size());
    for (std::string_view id : ids) {
        Sound sound{std::string(id), nullptr, {}};
        bool found = false;
        // The order matters: with both title.wav and title.ogg in the folder, the wav is taken and
        // the break skips the ogg.
        for (const char* ext : {".wav", ".ogg"}) {
            std::filesystem::path file = folder / (std::string(id) + ext);
            // With an error code, exists answers false on a file system error instead of throwing,
            // so such a file is treated as missing.
            std::error_code ec;
            if (std::filesystem::exists(file, ec)) {
                if (deferDecode)
                    sound.file = std::move(file);
                else
                    sound.clip = engine::AudioClip::Load(file);
                // Set once the file exists, whatever Load returned, so the warning below concerns
                // absent files only.
                found = true;
                break;
            }
        }
        if (!found)
            engine::Log::Warning("SoundManager: no clip for \"" + std::string(id) + "\" in " +
                                 folder.string());
        table.push_back(std::move(sound));
    }
    return table;
}

namespace {

// Music is streamed (a second decoded at once, the rest while it plays); effects are short
// and decoded whole.
engine::AudioClipPtr Lookup(std::map<std::string, SoundManager::Sound, std::less<>>& dic,
                            const std::string& id, bool stream) {
    auto it = dic.find(id);
    if (it == dic.end()) return nullptr;
    // A reference into the map, not a copy, so the clip loaded below is kept for the next lookup.
    SoundManager::Sound& sound = it->second;
    if (!sound.clip && !sound.file.empty()) {
        sound.clip =
            stream ? engine::AudioClip::Stream(sound.file) : engine::AudioClip::Load(sound.file);
        // Cleared even when the load gave a null clip, which keeps a bad file from being tried
        // again on every play.
        sound.file.clear();
    }
    return sound.clip;
}

}  // namespace

// The maps receive copies of the entries. A deferred clip is later stored in the map's copy, and
// the public table's entry keeps its null clip and its path.
void SoundManager::Awake() {
    auto fill = [](const std::vector<Sound>& table, auto& dic, const char* what) {
        for (const Sound& s : table) {
            // The first entry wins: a table edited twice keeps the sound it was first given.
            if (!dic.emplace(s.id, s).second)
                engine::Log::Warning(std::string("SoundManager: ") + what + " identifier \"" +
                                     s.id + "\" listed twice; the first clip is kept");
        }
    };
    fill(sounds, soundDic, "effect");
    fill(bgms, bgmDic, "music");
}

// Each call adds one more AudioSource and points seAudioSource at it, so it belongs in Start
// alone. The music source must already be on the object, since musicSource takes the first one it
// finds.
void SoundManager::initSE() {
    engine::AudioSource& source = sceneObject().AddComponent<engine::AudioSource>();
    source.SetSpatialBlend(0);
    seAudioSource = engine::Ref<engine::AudioSource>(&source);
}

// Looked up afresh on each call and may be null, so callers test the result before using it.
engine::AudioSource* SoundManager::musicSource() const {
    return sceneObject().GetComponent<engine::AudioSource>();
}

// Const although it may load a file: the maps are mutable so that a lookup can fill in a deferred
// clip.
engine::AudioClipPtr SoundManager::GetBgmAudioClip(const std::string& id) const {
    return Lookup(bgmDic, id, true);
}

engine::AudioClipPtr SoundManager::GetSoundAudioClip(const std::string& id) const {
    return Lookup(soundDic, id, false);
}

void SoundManager::playBGM(const std::string& id, float delay) {
    engine::Log::Info("playBGM:" + id);
    engine::AudioClipPtr clip = GetBgmAudioClip(id);
    engine::AudioSource* music = musicSource();
    if (!music) {
        engine::Log::Warning("SoundManager: no music source on " + sceneObject().name());
        return;
    }
    // Comparing clips works because Lookup hands out the same stored clip for an identifier each
    // time. If the source holds this clip but is not playing, the call goes on and starts it
    // again.
    if (music->clip() == clip && music->isPlaying()) return;
    music->SetClip(clip);
    music->SetLoop(true);
    // Read at each start, so a changed normalVolume reaches the music only when playBGM next
    // starts a clip.
    music->SetVolume(normalVolume);
    // PlayScheduled takes a moment on the audio clock, not a waiting time: at clock time 12.0 a
    // delay of 0.5 gives a start at 12.5.
    music->PlayScheduled(engine::Audio::dspTime() + static_cast<double>(delay));
}

void SoundManager::stopBGM() {
    engine::Log::Info("stopBGM");
    if (engine::AudioSource* music = musicSource()) music->Stop();
}

void SoundManager::pauseBGM() {
    engine::Log::Info("pauseBGM");
    if (engine::AudioSource* music = musicSource()) music->Pause();
}

void SoundManager::unpauseBGM() {
    engine::Log::Info("UnPauseBGM");
    if (engine::AudioSource* music = musicSource()) music->UnPause();
}

void SoundManager::muteBGM() {
    if (engine::AudioSource* music = musicSource()) music->SetMute(true);
}

void SoundManager::unmuteBGM() {
    if (engine::AudioSource* music = musicSource()) music->SetMute(false);
}

void SoundManager::playSE(const std::string& id, float volume) {
    if (!isSEOn) return;
    if (!seAudioSource) {
        // Before the first frame there is no effect source yet; dropping the sound is what an
        // effect asked for too early would get anyway.
        engine::Log::Warning("SoundManager: effect \"" + id +
                             "\" asked for before the effect source exists");
        return;
    }
    // Set before the lookup, so even an identifier without a clip changes the level of effects
    // still sounding.
    seAudioSource->SetVolume(volume);
    if (engine::AudioClipPtr clip = GetSoundAudioClip(id)) seAudioSource->PlayOneShot(clip);
}

void SoundManager::playSEDelay(const std::string& id, float delaySec, float volume) {
    if (!isSEOn) return;
    StartRoutine(PlaySEAfter(id, delaySec, volume));
}

// The identifier is taken by value because the routine resumes after the caller's string may be
// gone; a reference would dangle across the wait.
engine::Routine SoundManager::PlaySEAfter(std::string id, float delaySec, float volume) {
    co_await engine::WaitSeconds{delaySec};
    playSE(id, volume);
}

void SoundManager::ExposeAutomationFields() {
    engine::automation::ExposeFields<SoundManager>(
        "SoundManager", {
                            engine::automation::Member("isSEOn", &SoundManager::isSEOn),
                            {"music",
                             [](const SoundManager& s) {
                                 // No source and no clip both come out as JSON null here, while
                                 // the two flags below read false without a source.
                                 engine::AudioSource* m = s.musicSource();
                                 return m && m->clip() ? nlohmann::json(m->clip()->name())
                                                       : nlohmann::json(nullptr);
                             }},
                            {"musicPlaying",
                             [](const SoundManager& s) {
                                 engine::AudioSource* m = s.musicSource();
                                 return nlohmann::json(m && m->isPlaying());
                             }},
                            {"musicMuted",
                             [](const SoundManager& s) {
                                 engine::AudioSource* m = s.musicSource();
                                 return nlohmann::json(m && m->mute());
                             }},
                        });
}

}  // namespace Tavrek::Fyndle17
