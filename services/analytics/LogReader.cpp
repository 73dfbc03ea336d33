/*
 * Turns log text into records, folds the records into totals and prints the totals as plain text.
 * ReadLogFile opens a file and hands the stream to ReadLog, whose LogContents goes into Summarize,
 * whose LogSummary goes into FormatSummary. The stages share no state, so each can be run alone on
 * a value built by hand. Names and values stay raw until FormatSummary, which passes them through
 * Shown.
 */
#include "services/analytics/LogReader.h"

#include <cstdint>
#include <fstream>
#include <sstream>

#include "engine/core/TextForms.h"
#include "services/analytics/Validation.h"

namespace services::analytics {

LogContents ReadLog(std::istream& in) {
    LogContents contents;
    std::string line;
    // Text that ends in "\n" leaves through this condition, because the final getline extracts
    // nothing and fails. With "a\nb" the second pass yields "b" with eof set, and it is dropped
    // unparsed even if it is complete JSON.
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
        // Compared record by record rather than taken from the first and last lines, so a clock
        // that was set back still gives the true range.
        if (!summary.firstSeen || record.ts < *summary.firstSeen) summary.firstSeen = record.ts;
        if (!summary.lastSeen || record.ts > *summary.lastSeen) summary.lastSeen = record.ts;
        if (record.type == RecordType::UserProperty) {
            // Lines are in call order, so the last one read is the value now.
            summary.userProperties[record.name] = record.value;
            ++summary.userPropertySets;
            if (record.name == playTimeProperty) {
                // A value that is not an integer leaves the earlier minutes standing: "12"
                // followed by "x" keeps 12 here, while userProperties shows "x".
                if (const auto minutes = engine::ParseInt64(record.value))
                    summary.playTimeMinutes = *minutes;
            }
        } else {
            ++summary.eventCounts[record.name];
            // The lookup creates an entry even for an event without parameters. New counts start
            // at zero, so two events with mode "a" and one with "b" give {a: 2, b: 1} under
            // "mode".
            auto& parameters = summary.parameterValues[record.name];
            for (const auto& [key, value] : record.params) ++parameters[key][value];
        }
    }
    return summary;
}

namespace {

// Log text as a terminal may safely show it: control characters (C0, DEL, C1) and bytes that
// are not UTF-8 are written as \xNN, a backslash as "\\", so no line of a log can move the
// cursor, retitle the window or pose as another line.
std::string Shown(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    // Takes an unsigned byte so that the shift and the table index cannot go negative; 0x1B gives
    // digits 1 and 11, written "\x1b".
    auto escape = [&](unsigned char byte) {
        out += "\\x";
        out += kHex[byte >> 4];
        out += kHex[byte & 0xF];
    };
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            if (lead < 0x20 || lead == 0x7F)
                escape(lead);
            else if (lead == '\\')
                out += "\\\\";
            else
                out += static_cast<char>(lead);
            ++i;
            continue;
        }
        char32_t codepoint = 0;
        const std::size_t length = Utf8Character(text.substr(i), codepoint);
        if (length == 0) {
            // Only one byte is given up before decoding resumes, so a broken sequence does not
            // swallow good text after it: 0xE2 followed by "A" shows as "\xe2A".
            escape(lead);
            ++i;
            continue;
        }
        // These take two bytes in UTF-8, and both are escaped: U+009B is shown as "\xc2\x9b".
        if (codepoint <= 0x9F) {  // a C1 control
            for (std::size_t k = 0; k < length; ++k)
                escape(static_cast<unsigned char>(text[i + k]));
            i += length;
            continue;
        }
        out.append(text.substr(i, length));
        i += length;
    }
    return out;
}

}  // namespace

std::string FormatSummary(const LogSummary& s) {
    std::ostringstream out;
    out << "records: " << s.records;
    if (s.skippedLines > 0) {
        out << " (" << s.skippedLines << " line" << (s.skippedLines == 1 ? "" : "s") << " skipped";
        // Sits inside the skipped-lines bracket because ReadLog counts a torn tail among the
        // skipped lines.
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
        // 135 minutes print as "135 min (2 h 15 min)"; below 60 the bracket would only repeat the
        // number.
        if (minutes >= 60) out << " (" << minutes / 60 << " h " << minutes % 60 << " min)";
    } else {
        out << "-";
    }
    out << "\n";

    out << "user properties (" << s.userProperties.size() << "):\n";
    for (const auto& [name, value] : s.userProperties)
        out << "  " << Shown(name) << ": " << Shown(value) << "\n";

    // Counts occurrences, not names: two "a" events and one "b" give "2 kinds, 3 in all".
    std::size_t total = 0;
    for (const auto& [name, count] : s.eventCounts) total += count;
    out << "events (" << s.eventCounts.size()
        << (s.eventCounts.size() == 1 ? " kind, " : " kinds, ") << total << " in all):\n";
    for (const auto& [name, count] : s.eventCounts) {
        out << "  " << Shown(name) << ": " << count << "\n";
        const auto found = s.parameterValues.find(name);
        if (found == s.parameterValues.end()) continue;
        for (const auto& [parameter, values] : found->second) {
            out << "    " << Shown(parameter) << ":";
            bool first = true;
            for (const auto& [value, times] : values) {
                // Each value is followed by its count, in the map's sorted order, as in "mode:
                // easy 2, hard 1".
                out << (first ? " " : ", ") << Shown(value) << " " << times;
                first = false;
            }
            out << "\n";
        }
    }
    return out.str();
}

}  // namespace services::analytics
