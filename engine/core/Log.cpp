/*
 * Fans each log message out to the registered sinks. Write first tests an atomic switch, then
 * holds one mutex while it calls the sinks in the order they were added; changes to the sink list
 * take the same mutex. The sinks below print to standard error, append to a file or store messages
 * in memory.
 */
#include "engine/core/Log.h"

#include <algorithm>
#include <atomic>

namespace engine {
namespace {

struct LogState {
    std::mutex mutex;
    std::vector<std::shared_ptr<LogSink>> sinks;
};

// Built on first use, so logging works during static initialisation of other files.
LogState& State() {
    static LogState state;
    return state;
}

std::atomic<bool> g_enabled{false};

}  // namespace

std::string_view ToString(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "?";
}

void Log::Write(LogLevel level, std::string_view message) {
    // Tested before the lock, so a disabled log costs one atomic read.
    if (!g_enabled.load(std::memory_order_relaxed)) return;
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    // The mutex isn't recursive and is held here: a sink must not log or change the sink list from
    // its Write.
    for (const auto& sink : state.sinks) sink->Write(level, message);
}

void Log::SetEnabled(bool enabled) {
    g_enabled.store(enabled, std::memory_order_relaxed);
}
bool Log::enabled() {
    return g_enabled.load(std::memory_order_relaxed);
}

void Log::AddSink(std::shared_ptr<LogSink> sink) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    state.sinks.push_back(std::move(sink));
}

void Log::RemoveSink(const std::shared_ptr<LogSink>& sink) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    // Removes every equal pointer, so a sink added twice goes completely.
    std::erase(state.sinks, sink);
}

void Log::ClearSinks() {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    state.sinks.clear();
}

void StderrSink::Write(LogLevel level, std::string_view message) {
    // A string_view needn't end in a null character, so the length is passed explicitly.
    std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(ToString(level).size()),
                 ToString(level).data(), static_cast<int>(message.size()), message.data());
}

FileSink::FileSink(const std::string& path) : file_(std::fopen(path.c_str(), "a")) {}

FileSink::~FileSink() {
    if (file_) std::fclose(file_);
}

void FileSink::Write(LogLevel level, std::string_view message) {
    // The file couldn't be opened; messages are dropped silently, and isOpen tells the owner.
    if (!file_) return;
    std::fprintf(file_, "[%.*s] %.*s\n", static_cast<int>(ToString(level).size()),
                 ToString(level).data(), static_cast<int>(message.size()), message.data());
    std::fflush(file_);
}

void CaptureSink::Write(LogLevel level, std::string_view message) {
    std::lock_guard lock(mutex_);
    entries_.push_back({level, std::string(message)});
}

std::vector<CaptureSink::Entry> CaptureSink::entries() const {
    std::lock_guard lock(mutex_);
    // Returns a copy, which later writes can't alter.
    return entries_;
}

bool CaptureSink::Contains(LogLevel level, std::string_view text) const {
    std::lock_guard lock(mutex_);
    // An empty text matches any entry of the level.
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) {
        return e.level == level && e.message.find(text) != std::string::npos;
    });
}

void CaptureSink::Clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

}  // namespace engine
