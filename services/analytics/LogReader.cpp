#include "services/analytics/LogReader.h"

#include <fstream>
#include <sstream>

#include "engine/core/TextForms.h"

namespace services::analytics {

LogContents ReadLog(std::istream& in) {
    LogContents contents;
    std::string line;
    while (std::getline(in, line)) {
        // getline sets eof when the last line had no "\n": that line is a torn write.
        if (in.eof()) {
            if (!line.empty()) {
                contents.tornTail = true;
                ++contents.skippedLines;
            }
            break;
        }
        if (line.empty()) continue;
        if (auto record = ParseLine(line)) {
            contents.records.push_back(std::move(*record));
        } else {
            ++contents.skippedLines;
        }
    }
    return contents;
}

std::optional<LogContents> ReadLogFile(const std::filesystem::path& file, std::string* error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        if (error != nullptr) *error = "cannot open " + file.string();
        return std::nullopt;
    }
    return ReadLog(in);
}

LogSummary Summarize(const LogContents& contents, std::string_view playTimeProperty) {
    LogSummary summary;
    summary.records = contents.records.size();
    summary.skippedLines = contents.skippedLines;
    summary.tornTail = contents.tornTail;
    for (const LogRecord& record : contents.records) {
        if (!summary.firstSeen || record.ts < *summary.firstSeen) summary.firstSeen = record.ts;
        if (!summary.lastSeen || record.ts > *summary.lastSeen) summary.lastSeen = record.ts;
        if (record.type == RecordType::UserProperty) {
            // Lines are in call order, so the last one read is the value now.
            summary.userProperties[record.name] = record.value;
            ++summary.userPropertySets;
            if (record.name == playTimeProperty) {
                if (const auto minutes = engine::ParseInt64(record.value)) summary.playTimeMinutes = *minutes;
            }
        } else {
            ++summary.eventCounts[record.name];
            auto& parameters = summary.parameterValues[record.name];
            for (const auto& [key, value] : record.params) ++parameters[key][value];
        }
    }
    return summary;
}

std::string FormatSummary(const LogSummary& s) {
    std::ostringstream out;
    out << "records: " << s.records;
    if (s.skippedLines > 0) {
        out << " (" << s.skippedLines << " line" << (s.skippedLines == 1 ? "" : "s") << " skipped";
        if (s.tornTail) out << ", the last one torn";
        out << ")";
    }
    out << "\n";
    out << "first seen: " << (s.firstSeen ? s.firstSeen->ToString() : "-") << "\n";
    out << "last seen: " << (s.lastSeen ? s.lastSeen->ToString() : "-") << "\n";
    out << "play time: ";
    if (s.playTimeMinutes) {
        const int64_t minutes = *s.playTimeMinutes;
        out << minutes << " min";
        if (minutes >= 60) out << " (" << minutes / 60 << " h " << minutes % 60 << " min)";
    } else {
        out << "-";
    }
    out << "\n";

    out << "user properties (" << s.userProperties.size() << "):\n";
    for (const auto& [name, value] : s.userProperties) out << "  " << name << ": " << value << "\n";

    std::size_t total = 0;
    for (const auto& [name, count] : s.eventCounts) total += count;
    out << "events (" << s.eventCounts.size() << (s.eventCounts.size() == 1 ? " kind, " : " kinds, ") << total
        << " in all):\n";
    for (const auto& [name, count] : s.eventCounts) {
        out << "  " << name << ": " << count << "\n";
        const auto found = s.parameterValues.find(name);
        if (found == s.parameterValues.end()) continue;
        for (const auto& [parameter, values] : found->second) {
            out << "    " << parameter << ":";
            bool first = true;
            for (const auto& [value, times] : values) {
                out << (first ? " " : ", ") << value << " " << times;
                first = false;
            }
            out << "\n";
        }
    }
    return out.str();
}

}  // namespace services::analytics
