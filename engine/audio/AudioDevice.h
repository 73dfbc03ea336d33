// AudioDevice: what pulls the mixer. A device either pulls it on a thread of its own (a sound
// card's callback: pullsOnItsOwn() is true and the clock follows the hardware), or is pulled
// by the frame loop through Advance (headless runs, and the silent fallback when no hardware
// could be opened: the clock then follows the frames' real time).
#pragma once

#include <string_view>

namespace engine {

class Mixer;

class AudioDevice {
  public:
    virtual ~AudioDevice() = default;

    // Connects the device to the mixer it will pull from now on. False when the device cannot
    // run; it then logs why and holds no resources.
    virtual bool Open(Mixer& mixer) = 0;
    // Stops pulling; after it returns the mixer is no longer touched. Repeated calls are fine.
    virtual void Close() = 0;

    virtual bool pullsOnItsOwn() const = 0;
    // Frame-driven devices mix `seconds` of audio now; self-pulling devices ignore it.
    virtual void Advance(double seconds) = 0;

    virtual std::string_view name() const = 0;
};

}  // namespace engine
