// Shared pieces of the app-core tests: an engine with a recording headless audio device and an
// in-memory preference store, synthesised clips, and a recorder of what the sources were asked.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioFormat.h"
#include "engine/audio/HeadlessAudioDevice.h"
#include "engine/platform/Application.h"
#include "engine/platform/Prefs.h"
#include "engine/tween/TweenManager.h"

namespace core_test {

// A constant clip of `seconds`: every sample is `value`, so the mix shows when and how loud
// it sounded.
inline engine::AudioClipPtr Dc(const std::string& name, float value, double seconds = 2.0) {
    const auto frames = static_cast<std::size_t>(seconds * engine::kAudioSampleRate);
    return engine::AudioClip::FromSamples(name, std::vector<float>(frames, value), 1,
                                          engine::kAudioSampleRate);
}

struct AudioCall {
    engine::AudioEventKind kind;
    std::string source;
    std::string clip;
    double dsp;
    double at;
    float volume;
};

class CoreTest : public testing_support::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::Application::ResetToDefaults();
        engine::Prefs::UseMemory();
        engine::Audio::Reset();
        auto device = std::make_unique<engine::HeadlessAudioDevice>(
            engine::HeadlessAudioDevice::Settings{.record = true});
        headless = device.get();
        ASSERT_TRUE(engine::Audio::Open(std::move(device)));
        engine::Audio::SetObserver([this](const engine::AudioEvent& e) {
            audio.push_back({e.kind, std::string(e.source), std::string(e.clip), e.dspTime,
                             e.scheduledTime, e.volume});
        });
    }
    void TearDown() override {
        EngineTest::TearDown();
        engine::Audio::Reset();
        engine::Prefs::Close();
        engine::Application::ResetToDefaults();
        engine::Tweens::SetDefaultAutoPlay(engine::AutoPlay::All);
    }

    std::vector<AudioCall> Calls(engine::AudioEventKind kind) const {
        std::vector<AudioCall> out;
        for (const auto& c : audio)
            if (c.kind == kind) out.push_back(c);
        return out;
    }
    // Left channel of a mixed frame.
    float Mixed(std::size_t frame) const { return headless->recorded()[frame * 2]; }
    std::size_t MixedFrames() const { return headless->recordedFrames(); }

    engine::HeadlessAudioDevice* headless = nullptr;
    std::vector<AudioCall> audio;
};

}  // namespace core_test
