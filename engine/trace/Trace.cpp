/*
 * Formats events as JSON lines and writes each to one destination, a file or a writer function,
 * kept in a single process-wide state. Emit tests an atomic flag first, then takes a stamp and
 * builds the line before it locks the mutex, so threads wait for one another only while a line is
 * written. Opening a file or setting a writer closes the previous destination and makes the
 * calling thread the one whose clocks are read. Other threads borrow the last stamp that NoteFrame
 * or Emit stored from that thread.
 */
#include "engine/trace/Trace.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "engine/core/CoreSession.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/trace/JsonLine.h"

namespace engine::automation {
namespace {

// At most one of `file` and `writer` is set, and `active` is true while one is.
struct TraceState {
    std::mutex mutex;
    std::FILE* file = nullptr;
    Trace::Writer writer;
    std::atomic<bool> active{false};
    std::thread::id mainThread;
    // The latest stamp read on the main thread, for events from other threads.
    TraceStamp lastMain;
};

TraceState& State() {
    static TraceState state;
    return state;
}

// The caller holds the mutex, which is not recursive, so this must not lock it again.
void CloseLocked(TraceState& s) {
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
    s.writer = nullptr;
    s.active = false;
}

bool IsStampKey(const std::string& key) {
    return key == "t" || key == "rt" || key == "f" || key == "ev";
}

// Members keep the order of `fields` (a nlohmann::json object, sorted by name). Bytes that are
// not UTF-8 are left for JsonLine to repair, once, when the whole line is written.
nlohmann::ordered_json Member(const nlohmann::json& value) {
    // Throwing here lets FormatLine record the problem as "traceError" instead of writing text
    // that is not JSON.
    if (value.is_discarded()) throw std::invalid_argument("a discarded JSON value has no text");
    return nlohmann::ordered_json(value);
}

}  // namespace

bool Trace::Open(const std::filesystem::path& file) {
    TraceState& s = State();
    {
        // The log may feed the trace, so the warning below is written after the lock is gone.
        std::lock_guard lock(s.mutex);
        // If the new file cannot be opened, the previous destination is already gone and the trace
        // stays off.
        CloseLocked(s);
        s.file = std::fopen(file.c_str(), "w");
        if (s.file) {
            s.mainThread = std::this_thread::get_id();
            s.lastMain = {};
            s.active = true;
            return true;
        }
    }
    Log::Warning("trace: cannot open '" + file.string() + "' for writing; running without a trace");
    return false;
}

void Trace::NoteFrame() {
    TraceState& s = State();
    if (!s.active.load(std::memory_order_relaxed) || std::this_thread::get_id() != s.mainThread)
        return;
    TraceStamp stamp = Stamp();
    std::lock_guard lock(s.mutex);
    s.lastMain = stamp;
}

void Trace::SetWriter(Writer writer) {
    TraceState& s = State();
    std::lock_guard lock(s.mutex);
    CloseLocked(s);
    if (!writer) return;
    s.writer = std::move(writer);
    s.mainThread = std::this_thread::get_id();
    s.lastMain = {};
    s.active = true;
}

void Trace::Close() {
    TraceState& s = State();
    std::lock_guard lock(s.mutex);
    CloseLocked(s);
}

bool Trace::active() {
    return State().active.load(std::memory_order_relaxed);
}

TraceStamp Trace::Stamp() {
    TraceState& s = State();
    // Before the first Open or SetWriter, `mainThread` matches no running thread, so callers get
    // the zero stamp.
    if (std::this_thread::get_id() != s.mainThread) {
        std::lock_guard lock(s.mutex);
        return s.lastMain;
    }
    TraceStamp stamp;
    if (CoreSession::exists()) {
        stamp.t = Time::time();
        stamp.rt = Time::realtimeSinceStartup();
        stamp.f = Time::frameCount();
    }
    return stamp;
}

// The ordered object keeps insertion order, so the stamps go in first. With f = 90, a field "f" of
// 3 gives "f":90 among the stamps and "f_":3 after them. Null fields add nothing.
std::string Trace::FormatLine(const TraceStamp& stamp, std::string_view ev,
                              const nlohmann::json& fields) {
    nlohmann::ordered_json line = nlohmann::ordered_json::object();
    line["t"] = stamp.t;
    line["rt"] = stamp.rt;
    line["f"] = stamp.f;
    line["ev"] = std::string(ev);
    try {
        if (fields.is_object()) {
            for (auto it = fields.begin(); it != fields.end(); ++it) {
                const std::string& name = it.key();
                line[IsStampKey(name) ? name + "_" : name] = Member(it.value());
            }
        } else if (!fields.is_null()) {
            line["value"] = Member(fields);
        }
    } catch (const std::exception& e) {
        // A trace line is written whatever its fields hold; this one says what went wrong.
        line["traceError"] = e.what();
    }
    return JsonLine(line);
}

void Trace::Emit(std::string_view ev, const nlohmann::json& fields) {
    TraceState& s = State();
    if (!s.active.load(std::memory_order_relaxed)) return;
    bool onMain = std::this_thread::get_id() == s.mainThread;
    // On a worker thread Stamp locks the mutex itself, so it has to run before the lock below.
    TraceStamp stamp = Stamp();
    std::string line;
    if (onMain) {
        line = FormatLine(stamp, ev, fields);
    } else {
        // A worker's value 7 becomes {"thread":"worker","value":7}; a member already named
        // "thread" is overwritten.
        nlohmann::json marked = fields.is_object() ? fields : nlohmann::json{{"value", fields}};
        marked["thread"] = "worker";
        line = FormatLine(stamp, ev, marked);
    }
    std::lock_guard lock(s.mutex);
    if (onMain) s.lastMain = stamp;
    // Checked again under the lock: if the trace was closed since the test of `active`, the line
    // is dropped.
    if (s.file) {
        std::fputs(line.c_str(), s.file);
        std::fputc('\n', s.file);
        std::fflush(s.file);
    } else if (s.writer) {
        // The writer runs with the mutex held, so it must not call Emit, Close or SetWriter.
        s.writer(line);
    }
}

}  // namespace engine::automation
