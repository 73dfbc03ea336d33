// HeadlessAudioDevice: pulls the mixer from the frame loop, with no sound card.
//
// Advance(seconds) mixes seconds * kAudioSampleRate frames; the fraction of a frame that is
// left over is carried to the next call, so 60 calls of 1/60 s mix exactly 48000 frames and the
// clock never drifts from the frames' real time. With `record` on, everything mixed is kept
// (interleaved stereo) for tests and for WriteWav; recording costs 384 KB per second of audio.
// With `record` off nothing is kept, and nothing is mixed either: the mixer only moves its
// clock and voices on (Mixer::Skip), since no one hears the samples.
// Also the silent fallback when a real device cannot be opened (record off).
//
// Main thread only (it pulls the mixer on the caller's thread).
#pragma once

#include <filesystem>
#include <span>
#include <vector>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/WavWriter.h"

namespace engine {

class HeadlessAudioDevice final : public AudioDevice {
  public:
    struct Settings {
        bool record = false;
        // Frames per Mix call: how finely commands interleave with mixing does not depend on
        // it (commands take effect at the next frame either way); only the cost per call does.
        int blockFrames = 1024;
    };

    HeadlessAudioDevice();
    explicit HeadlessAudioDevice(Settings settings);
    ~HeadlessAudioDevice() override;

    bool Open(Mixer& mixer) override;
    void Close() override;
    bool pullsOnItsOwn() const override { return false; }
    void Advance(double seconds) override;
    std::string_view name() const override { return "headless"; }

    // Mixes exactly `frames` frames (tests that want whole frames without going through time).
    void AdvanceFrames(uint64_t frames);

    bool recording() const { return settings_.record; }
    void SetRecording(bool record) { settings_.record = record; }
    // What was mixed while recording, interleaved stereo.
    std::span<const float> recorded() const { return recorded_; }
    std::size_t recordedFrames() const { return recorded_.size() / 2; }
    void ClearRecording() { recorded_.clear(); }
    bool WriteWav(const std::filesystem::path& path, WavFormat format = WavFormat::Pcm16) const;

  private:
    Settings settings_;
    Mixer* mixer_ = nullptr;
    double carry_ = 0;  // frames owed to the clock, below one
    std::vector<float> block_;
    std::vector<float> recorded_;
};

}  // namespace engine
