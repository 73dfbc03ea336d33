// LogReader: reads the local analytics log back, and sums it up (for analytics_report and
// tests).
//
// Reading: line by line, each by LogRecord's ParseLine. A line that does not parse is skipped
// and counted; so is a last line without its "\n", the mark of a write that a crash cut off
// (FileAnalytics cuts such a tail away the next time it opens the log). Empty lines are
// ignored. Nothing else stops a read: a log is never refused for one bad line.
//
// Summary: user properties now (the latest value of each), the number of each event, per
// event parameter the counts of its values, the first and last time seen, and the play time:
// the latest value of the play-time property (whole minutes; "play_time_minutes" unless
// another name is given) that reads as an integer.
//
// Threading: pure functions; any thread.
#pragma once

#include <cstddef>
#include <filesystem>
#include <istream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/analytics/LogRecord.h"

namespace services::analytics {

struct LogContents {
    std::vector<LogRecord> records;
    std::size_t skippedLines = 0;  // the torn tail included
    bool tornTail = false;
};

LogContents ReadLog(std::istream& in);
// Empty, with the reason, when the file cannot be opened.
std::optional<LogContents> ReadLogFile(const std::filesystem::path& file, std::string* error);

struct LogSummary {
    std::size_t records = 0;
    std::size_t skippedLines = 0;
    bool tornTail = false;
    std::optional<engine::DateTime> firstSeen;
    std::optional<engine::DateTime> lastSeen;
    std::map<std::string, std::string> userProperties;
    std::size_t userPropertySets = 0;
    std::map<std::string, std::size_t> eventCounts;
    // event -> parameter -> value -> count
    std::map<std::string, std::map<std::string, std::map<std::string, std::size_t>>>
        parameterValues;
    std::optional<int64_t> playTimeMinutes;
};

inline constexpr std::string_view kDefaultPlayTimeProperty = "play_time_minutes";

LogSummary Summarize(const LogContents& contents,
                     std::string_view playTimeProperty = kDefaultPlayTimeProperty);
// The report that analytics_report prints (docs/analytics.md shows one).
std::string FormatSummary(const LogSummary& summary);

}  // namespace services::analytics
