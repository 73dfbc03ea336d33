#include "engine/audio/HeadlessAudioDevice.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioFormat.h"
#include "engine/audio/Mixer.h"
#include "engine/core/Assert.h"

namespace engine {

HeadlessAudioDevice::HeadlessAudioDevice() : HeadlessAudioDevice(Settings{}) {}

HeadlessAudioDevice::HeadlessAudioDevice(Settings settings) : settings_(settings) {
    ENGINE_ASSERT(settings_.blockFrames > 0, "HeadlessAudioDevice needs a positive block size");
    block_.resize(static_cast<std::size_t>(settings_.blockFrames) * kAudioChannels);
}

HeadlessAudioDevice::~HeadlessAudioDevice() {
    Close();
}

bool HeadlessAudioDevice::Open(Mixer& mixer) {
    mixer_ = &mixer;
    carry_ = 0;
    return true;
}

void HeadlessAudioDevice::Close() {
    mixer_ = nullptr;
}

void HeadlessAudioDevice::Advance(double seconds) {
    if (!mixer_ || !(seconds > 0)) return;
    // Frame deltas from a manual clock differ from 1/60 by rounding in the last bits; the small
    // tolerance keeps 800 - 1e-13 frames from becoming 799 plus a carried 0.99999...
    constexpr double kTolerance = 1e-6;
    double owed = carry_ + seconds * kAudioSampleRate;
    double whole = std::floor(owed + kTolerance);
    carry_ = std::max(0.0, owed - whole);
    AdvanceFrames(static_cast<uint64_t>(whole));
}

void HeadlessAudioDevice::AdvanceFrames(uint64_t frames) {
    if (!mixer_) return;
    // Nobody hears a headless run: unless it is recorded, the mix is only counted.
    if (!settings_.record) {
        mixer_->Skip(frames);
        return;
    }
    const auto block = static_cast<uint64_t>(settings_.blockFrames);
    while (frames > 0) {
        uint64_t n = std::min(frames, block);
        std::span<float> out(block_.data(), static_cast<std::size_t>(n) * kAudioChannels);
        mixer_->Mix(out);
        if (settings_.record) recorded_.insert(recorded_.end(), out.begin(), out.end());
        frames -= n;
    }
}

bool HeadlessAudioDevice::WriteWav(const std::filesystem::path& path, WavFormat format) const {
    return engine::WriteWav(path, recorded_, kAudioChannels, kAudioSampleRate, format);
}

}  // namespace engine
