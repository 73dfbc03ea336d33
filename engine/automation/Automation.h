// Automation: driving the app from outside, and the manual of the automation module.
//
// Overview
//   Driver (this header)  carries out the requests of the line protocol against the running
//                         engine: find objects, read fields, pointer gestures, advancing the
//                         clock, screenshots, scenes, time, quit. The commands and their
//                         answers are documented in docs/automation.md.
//   Protocol.h            the wire form: request parsing, answers, typed arguments.
//   FieldRegistry.h       which fields of which component types can be read.
//   Inspect.h             finding objects, their paths and their screen bounds.
//   Trace.h               the JSON-lines trace; TraceSources.h feeds it from the engine.
// The module knows nothing of the game: game code registers its fields and emits its events.
//
// The driver and the frame
//   A command either answers at once (find, get, time, ...) or needs frames to pass (step,
//   run, quit, and pointer gestures with "wait"). While such a command is pending the driver
//   is busy(): it takes no new request until the frames have run, and answers at the end of
//   the frame that completes it. Who runs the frames is the app's business:
//   - headless: the app reads a line whenever the driver is not busy, hands it to HandleLine,
//     and steps the manual clock while it is busy;
//   - live (a window): a reader thread hands lines to Post; the driver takes them in the next
//     frame's input phase, one after the other while it is not busy.
//   Attach adds the two phase hooks: the input hook takes posted lines and delivers scheduled
//   pointer events (PointerQueue, so attach BEFORE InstallInput adds the input module's hook,
//   or events wait a frame); the draw hook counts frames for the pending command.
//
// Pointer gestures are scheduled per frame: a tap presses and releases in the next input
// phase (or holds for "hold" frames), a drag presses, moves over "frames" frames and
// releases. A gesture sent while an earlier one still has events to come begins in the frame
// after the earlier one's last, so gestures never mix. A target object's position is taken
// when the command arrives.
//
// Errors: a request that cannot be carried out is answered {"ok":false,"error":...}; the
// driver never asserts on what it is sent and never ends the run by itself (quit and the end
// of input do). Answers go through the output function, one line each, in request order.
//
// Ownership and threading: the app owns the driver; its hooks hold a weak reference and go
// inert when it is destroyed. Everything is main thread only except Post.
#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace engine {
class Engine;
}

namespace engine::automation {

class Driver {
  public:
    struct Settings {
        // The manual clock's frame delta (headless), used to turn "run" seconds into frames.
        double frameDelta = 1.0 / 60.0;
        // False for the live clock: "run" then waits for real time to pass.
        bool manualClock = true;
        // Renders the current picture to a PNG file; returns an error text, empty on success.
        // Unset: screenshots are answered with an error.
        std::function<std::string(const std::string& path)> screenshot;
        // Extra members of the "info" answer (profile, seed, run settings).
        nlohmann::json info = nlohmann::json::object();
    };
    using Output = std::function<void(const std::string& line)>;

    Driver(Settings settings, Output output);
    ~Driver();
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    // Carries out one request line; blank lines are ignored.
    void HandleLine(std::string_view line);
    // Any thread: queues a line for the next input phase (live runs).
    void Post(std::string line);
    // Any thread: the input ended after the lines posted so far; once they are carried out,
    // the driver behaves as after EndOfInput.
    void PostEndOfInput();

    // A command waits for frames.
    bool busy() const;
    // "quit" arrived (or EndOfInput): the app runs the final frame and ends.
    bool quitRequested() const;
    // The input ended: behaves as a quit request without an answer.
    void EndOfInput();

    // The phase hooks (Attach calls them; exposed for tests that drive frames by hand).
    void OnFrameStart();
    void OnFrameEnd();
    void Attach(Engine& engine);

    // The run is over. A pending quit is answered; any other pending command gets an error
    // naming `reason`.
    void OnRunEnded(std::string_view reason);

    struct Impl;

  private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace engine::automation
