// Log: the debug log with three levels (information, warning, error).
//
// The log is off until SetEnabled(true) (the game switches it on only in test mode); while off,
// messages are dropped before formatting reaches any sink. Sinks receive every message that
// passes: StderrSink, FileSink, and CaptureSink for tests. Sinks are shared between the log and
// their owner; RemoveSink detaches one.
//
// Threading: Info/Warning/Error and the sink calls may come from any thread; delivery to the
// sinks is serialised by one lock, so a sink never sees two messages at once.
#pragma once

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

std::string_view ToString(LogLevel level);

class LogSink {
  public:
    virtual ~LogSink() = default;
    virtual void Write(LogLevel level, std::string_view message) = 0;
};

class Log {
  public:
    static void Info(std::string_view message) { Write(LogLevel::Info, message); }
    static void Warning(std::string_view message) { Write(LogLevel::Warning, message); }
    static void Error(std::string_view message) { Write(LogLevel::Error, message); }
    static void Write(LogLevel level, std::string_view message);

    static void SetEnabled(bool enabled);
    static bool enabled();

    static void AddSink(std::shared_ptr<LogSink> sink);
    static void RemoveSink(const std::shared_ptr<LogSink>& sink);
    static void ClearSinks();
};

// Writes "[level] message" lines to standard error.
class StderrSink final : public LogSink {
  public:
    void Write(LogLevel level, std::string_view message) override;
};

// Appends "[level] message" lines to a file, flushed after each line.
class FileSink final : public LogSink {
  public:
    explicit FileSink(const std::string& path);
    ~FileSink() override;
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;
    bool isOpen() const { return file_ != nullptr; }
    void Write(LogLevel level, std::string_view message) override;

  private:
    std::FILE* file_ = nullptr;
};

// Keeps every message for inspection by tests.
class CaptureSink final : public LogSink {
  public:
    struct Entry {
        LogLevel level;
        std::string message;
    };
    void Write(LogLevel level, std::string_view message) override;
    std::vector<Entry> entries() const;
    // True when some captured message of the level contains the text.
    bool Contains(LogLevel level, std::string_view text) const;
    void Clear();

  private:
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

}  // namespace engine
