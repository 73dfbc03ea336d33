// GameTest: the engine fixture plus what every test of the game's components resets around
// itself: the mixer, an in-memory preference store, the device settings, the tweens, the game
// manager's scene-controller hooks, and test mode (which keeps the log on when a game manager
// wakes). Every audio event reaches OnAudioEvent(), for the fixture to record what it needs.
#pragma once

#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/platform/Application.h"
#include "engine/platform/Prefs.h"
#include "engine/tween/TweenManager.h"
#include "game/core/GameManager.h"

namespace testing_support {

class GameTest : public EngineTest {
  protected:
    void SetUp() override {
        Tavrek::Fyndle17::GameManager::testMode = true;
        EngineTest::SetUp();
        engine::Audio::Reset();
        engine::Prefs::UseMemory();
        engine::Application::ResetToDefaults();
        engine::Tweens::Reset();
        Tavrek::Fyndle17::GameManager::ResetSceneControllers();
        engine::Audio::SetObserver([this](const engine::AudioEvent& e) { OnAudioEvent(e); });
    }
    void TearDown() override {
        engine::Audio::SetObserver({});
        EngineTest::TearDown();
        engine::Tweens::Reset();
        engine::Audio::Reset();
        engine::Application::ResetToDefaults();
        Tavrek::Fyndle17::GameManager::ResetSceneControllers();
        Tavrek::Fyndle17::GameManager::testMode = false;
    }

    virtual void OnAudioEvent(const engine::AudioEvent&) {}

    // A short synthesised clip named `id`.
    static engine::AudioClipPtr Clip(const std::string& id) {
        return engine::AudioClip::FromSamples(id, std::vector<float>(4800, 0.1f), 1, 48000);
    }
};

}  // namespace testing_support
