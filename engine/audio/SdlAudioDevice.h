// SdlAudioDevice: the default sound output, through SDL2.
//
// Open initialises SDL's audio subsystem (SDL picks the driver; the SDL_AUDIODRIVER
// environment variable chooses one, "dummy" runs the callback without hardware) and opens the
// default output device as float32 stereo at kAudioSampleRate; SDL converts if the hardware
// wants another format, so the mixer always runs at its own rate. SDL's audio thread then
// calls the mixer for each buffer it needs, and the clock advances by what it mixed (the clock
// runs ahead of what is heard by one buffer, about 21 ms).
//
// Failure (no driver, no device, no sound server) is not an error for the app: Open logs a
// warning, keeps the reason (failure()) and returns false, and Audio falls back to a silent
// device driven by the frames. While SDL looks for a device, standard error is muted: the
// sound libraries below it print their own lines on a machine without sound, and the caller
// says it once instead. The first failed Open leaves SDL's audio subsystem initialised, since
// shutting it down waits for its driver's threads (ALSA's first sleeps 100 ms).
//
// Open, Close and the destructor belong to the main thread; Close waits for a callback in
// progress to finish.
#pragma once

#include <cstdint>
#include <string>

#include "engine/audio/AudioDevice.h"

namespace engine {

class SdlAudioDevice final : public AudioDevice {
  public:
    struct Settings {
        // Frames per callback: SDL's buffer size, a power of two.
        int bufferFrames = 1024;
    };

    SdlAudioDevice();
    explicit SdlAudioDevice(Settings settings);
    ~SdlAudioDevice() override;
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    bool Open(Mixer& mixer) override;
    void Close() override;
    bool pullsOnItsOwn() const override { return device_ != 0; }
    void Advance(double) override {}
    std::string_view name() const override { return "sdl"; }

    bool isOpen() const { return device_ != 0; }
    // SDL's name of the driver in use ("pulseaudio", "alsa", "dummy", ...); empty when closed.
    const std::string& driver() const { return driver_; }
    // Why the last Open failed; empty after a success.
    const std::string& failure() const { return failure_; }

  private:
    static void Callback(void* self, uint8_t* stream, int bytes);

    Settings settings_;
    Mixer* mixer_ = nullptr;
    uint32_t device_ = 0;
    bool subsystemUp_ = false;
    std::string driver_;
    std::string failure_;
};

}  // namespace engine
