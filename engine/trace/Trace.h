// Trace: the record of everything a player or the maker could observe, as JSON lines.
//
// Each line is one event, stamped with the clocks of the frame it happened in:
//     {"t":1.5,"rt":1.5,"f":90,"ev":"scene.loaded","scene":"Title"}
// t is game time (Time::time), rt real time since start (Time::realtimeSinceStartup), f the
// frame number (0 before the first frame), ev the event's name; the event's own members
// follow in name order (they come as a nlohmann::json object, which keeps its members sorted,
// so a line's form never depends on how the caller built it); bytes that are not UTF-8 are
// written as U+FFFD (JsonLine.h). A member named like a stamp is
// written with a trailing underscore ("f_"), so the stamps are always the first four members.
// On the manual clock every stamp is a function of the frames run, so two runs of the same
// input give the same lines.
//
// Where lines go: a file (Open: truncated, each line flushed as it is written, so a run that
// is killed keeps every line written so far) or a writer function (tests). While neither is
// set, Emit does nothing and costs one check.
//
// Sources: TraceSources.h connects the engine's observers (scenes, preferences, URLs, log,
// audio, HTTP, native calls). Game code adds its own events with Emit (canvases shown and
// hidden, analytics, ads); names are dotted, subsystem first ("canvas.shown").
//
// Module: engine/trace holds the trace, its sources and the line writer (JsonLine.h); it sits
// below the automation driver (engine/automation), so the services and the backends that emit
// events depend on the trace alone. Its names keep the engine::automation namespace they have
// always had, so every emitter reads the same.
//
// Threading: Emit may be called from any thread; lines are written whole, one at a time. The
// clocks are read on the main thread only (the thread that opened the trace): an event from
// another thread is stamped with the clocks of the main thread's latest frame and carries
// "thread":"worker".
#pragma once

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace engine::automation {

struct TraceStamp {
    double t = 0;
    double rt = 0;
    long long f = 0;
};

class Trace {
  public:
    using Writer = std::function<void(const std::string& line)>;

    // Starts a trace file (replacing what was there). False, with a warning in the log, when
    // it cannot be opened; the run goes on without a trace.
    static bool Open(const std::filesystem::path& file);
    // Sends lines to `writer` instead (an empty writer closes the trace).
    static void SetWriter(Writer writer);
    static void Close();
    static bool active();

    // Writes one event. `fields` is an object of the event's members (anything else is
    // written under "value").
    static void Emit(std::string_view ev, const nlohmann::json& fields = nlohmann::json::object());

    // Refreshes the clocks that events from other threads are stamped with; the app calls it
    // at the start of every frame.
    static void NoteFrame();

    // The clocks now (main thread), or of the latest frame seen (other threads); zeros when
    // no engine exists.
    static TraceStamp Stamp();
    // The line Emit writes, without the newline.
    static std::string FormatLine(const TraceStamp& stamp, std::string_view ev,
                                  const nlohmann::json& fields);
};

}  // namespace engine::automation
