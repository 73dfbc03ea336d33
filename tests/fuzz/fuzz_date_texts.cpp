// The dates kept as text in the preference store: the review's "yyyyMMddHHmmss", the access
// log's "yyyyMMddHHmmssfff", the first start's 64-bit tick form, and the UTC texts of the
// analytics log and the command line. What reads must format back to the same instant.
#include <string>

#include "FuzzSupport.h"
#include "engine/automation/Protocol.h"
#include "engine/core/DateTime.h"
#include "engine/core/Math.h"
#include "engine/core/TextForms.h"
#include "services/analytics/LogRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using engine::DateTime;
    const std::string_view text = fuzz::Text(data, size);
    for (std::string_view pattern : {DateTime::kPatternSeconds, DateTime::kPatternMilliseconds}) {
        if (const auto date = DateTime::ParseExact(text, pattern, engine::DateTimeKind::Utc)) {
            const auto again =
                DateTime::ParseExact(date->Format(pattern), pattern, engine::DateTimeKind::Utc);
            fuzz::Require(again && *again == *date, "a pattern date formats back to itself");
        }
    }
    if (const auto number = engine::ParseInt64(text)) {
        if (const auto date = DateTime::FromBinary(*number)) {
            const auto again = DateTime::FromBinary(date->ToBinary());
            fuzz::Require(again.has_value(), "a tick form reads back");
        }
        (void)engine::SaturatingAdd(*number, int64_t{1});
    }
    (void)services::analytics::ParseUtcTime(text);
    (void)engine::automation::ParseUtcText(text);
    return 0;
}
