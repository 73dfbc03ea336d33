// Shared pieces of the pairs-game tests: an engine on the manual clock with a game manager and
// a sound manager whose plays are recorded with the game time they happened at, a stand-in
// item template of any item kind (cover and picture with renderers, a small atlas of named
// sprites), and a board built around a controller.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "GameTestFixture.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Time.h"
#include "engine/platform/Application.h"
#include "engine/platform/Prefs.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/SpriteAtlas.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/TweenManager.h"
#include "game/core/GameManager.h"
#include "game/games/pairs/Game01.h"
#include "game/games/pairs/Item01.h"
#include "game/sound/SoundManager.h"

namespace pairs_test {

namespace F = Tavrek::Fyndle17;
using engine::SceneObject;

struct Played {
    std::string what;  // "se:<id>" or "bgm:<id>"
    double at;         // game time of the request
    double delay = 0;  // music: how long after the request it is to start
};

class PairsTest : public testing_support::GameTest {
  protected:
    void OnAudioEvent(const engine::AudioEvent& e) override {
        if (e.kind == engine::AudioEventKind::OneShot)
            played.push_back({"se:" + std::string(e.clip), engine::Time::time()});
        if (e.kind == engine::AudioEventKind::PlayScheduled)
            played.push_back(
                {"bgm:" + std::string(e.clip), engine::Time::time(), e.scheduledTime - e.dspTime});
    }

    // The first scene's managers with a clip for every id of the game's tables.
    void MakeGameManager(bool music = true, bool se = true) {
        engine::Prefs::SetInt(F::GameManager::kPrefKeyMusicOn, music ? 1 : 0);
        engine::Prefs::SetInt(F::GameManager::kPrefKeySEOn, se ? 1 : 0);
        SceneObject& smObject = SceneObject::Create("SoundManager");
        smObject.SetActive(false);
        smObject.AddComponent<engine::AudioSource>();
        sm = &smObject.AddComponent<F::SoundManager>();
        for (std::string_view id : F::SoundManager::MusicIds())
            sm->bgms.push_back({std::string(id), Clip(std::string(id))});
        for (std::string_view id : F::SoundManager::EffectIds())
            sm->sounds.push_back({std::string(id), Clip(std::string(id))});
        SceneObject& gmObject = SceneObject::Create("GameManager");
        gmObject.SetActive(false);
        gm = &gmObject.AddComponent<F::GameManager>();
        gm->soundManager = sm;
        smObject.SetActive(true);
        gmObject.SetActive(true);
        gm->SetEnabled(false);  // its start-up flow is not under test
    }

    // The requests for one sound, in order.
    std::vector<double> TimesOf(const std::string& what) const {
        std::vector<double> out;
        for (const Played& p : played)
            if (p.what == what) out.push_back(p.at);
        return out;
    }
    double Now() const { return engine::Time::time(); }
    // Runs frames of 1/60 s for about `seconds`.
    void Wait(double seconds) { Frames(static_cast<int>(seconds * 60.0 + 0.5)); }

    std::vector<Played> played;
    F::GameManager* gm = nullptr;
    F::SoundManager* sm = nullptr;
};

// An atlas of named sprites (no texture: only names matter here).
inline engine::SpriteAtlasPtr NamedAtlas(const std::vector<std::string>& names) {
    auto atlas = std::make_shared<engine::SpriteAtlas>("test");
    for (const std::string& name : names) {
        auto sprite = std::make_shared<engine::Sprite>();
        sprite->name = name;
        sprite->rect = {0, 0, 256, 256};
        atlas->Add(sprite);
    }
    return atlas;
}

// An item of kind T outside every scene: "Cover" and "Picture" with renderers.
template <class T>
std::unique_ptr<SceneObject> MakeItemTemplate(engine::SpriteAtlasPtr atlas = nullptr,
                                              float coverY = 0) {
    auto root = SceneObject::CreateDetached("Item");
    T& item = root->AddComponent<T>();
    SceneObject& cover = SceneObject::Create("Cover", root.get());
    cover.transform().SetLocalPosition({0, coverY, 0});
    cover.AddComponent<engine::SpriteRenderer>().color = {1, 1, 1, 0};
    SceneObject& picture = SceneObject::Create("Picture", root.get());
    picture.AddComponent<engine::SpriteRenderer>();
    item.normalFig = &cover;
    item.altFig = &picture;
    item.spriteAtlas = std::move(atlas);
    return root;
}

inline F::Item01* ItemOf(const engine::Ref<SceneObject>& o) {
    return o ? o->GetComponent<F::Item01>() : nullptr;
}

}  // namespace pairs_test
