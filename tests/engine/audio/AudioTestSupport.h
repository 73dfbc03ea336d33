// Fixture for the audio tests: an engine with scene "Main", the audio facade reset, and a
// recording headless device, so a test can mix exact frame counts and read what sounded.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "TempFolder.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/HeadlessAudioDevice.h"
#include "engine/core/SceneObject.h"

namespace engine::audio_test {

// A constant (DC) clip: every sample is `value`.
inline AudioClipPtr Dc(float value, std::size_t frames, std::string name = "dc") {
    return AudioClip::FromSamples(std::move(name), std::vector<float>(frames, value), 1,
                                  kAudioSampleRate);
}

// Sample i is (i + 1) / 65536: every frame has its own exactly representable value, so a test
// can tell which position of the clip sounded at a frame.
inline float RampValue(std::size_t i) {
    return static_cast<float>(i + 1) / 65536.0f;
}
inline AudioClipPtr Ramp(std::size_t frames, std::string name = "ramp") {
    std::vector<float> s(frames);
    for (std::size_t i = 0; i < frames; ++i) s[i] = RampValue(i);
    return AudioClip::FromSamples(std::move(name), std::move(s), 1, kAudioSampleRate);
}

class AudioTest : public testing_support::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        Audio::Reset();
        auto device =
            std::make_unique<HeadlessAudioDevice>(HeadlessAudioDevice::Settings{.record = true});
        headless = device.get();
        ASSERT_TRUE(Audio::Open(std::move(device)));
    }
    void TearDown() override {
        EngineTest::TearDown();
        Audio::Reset();
    }

    AudioSource& MakeSource(const std::string& name = "Source") {
        return SceneObject::Create(name).AddComponent<AudioSource>();
    }
    void Mix(uint64_t frames) { headless->AdvanceFrames(frames); }
    uint64_t mixed() const { return Audio::mixer().framesMixed(); }
    float L(std::size_t frame) const { return headless->recorded()[frame * 2]; }
    float R(std::size_t frame) const { return headless->recorded()[frame * 2 + 1]; }
    // Both channels of every frame in [from, to) equal `value`.
    ::testing::AssertionResult Holds(std::size_t from, std::size_t to, float value) const {
        if (to > headless->recordedFrames())
            return ::testing::AssertionFailure()
                   << "only " << headless->recordedFrames() << " frames recorded";
        for (std::size_t f = from; f < to; ++f)
            if (L(f) != value || R(f) != value)
                return ::testing::AssertionFailure() << "frame " << f << " is (" << L(f) << ", "
                                                     << R(f) << "), expected " << value;
        return ::testing::AssertionSuccess();
    }

    HeadlessAudioDevice* headless = nullptr;
};

// A scratch folder (TempFolder.h) under the name these tests use.
struct TempDir {
    testing_support::TempFolder folder{"audio-test"};
    const std::filesystem::path& path = folder.path();
};

}  // namespace engine::audio_test
