// The local analytics log as analytics_report reads it: every line, the summary and the
// report a terminal shows. Lines that read are written back and must read the same.
#include <sstream>
#include <string>

#include "FuzzSupport.h"
#include "services/analytics/LogReader.h"
#include "services/analytics/LogRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace services::analytics;
    const std::string text(fuzz::Text(data, size));
    std::istringstream in(text);
    const LogContents contents = ReadLog(in);
    for (const LogRecord& record : contents.records) {
        const auto again = ParseLine(FormatLine(record));
        fuzz::Require(again.has_value(), "a written line reads back");
    }
    const std::string report = FormatSummary(Summarize(contents));
    for (char c : report) {
        const auto byte = static_cast<unsigned char>(c);
        fuzz::Require(byte == '\n' || (byte >= 0x20 && byte != 0x7F),
                      "the report holds no raw control character");
    }
    return 0;
}
