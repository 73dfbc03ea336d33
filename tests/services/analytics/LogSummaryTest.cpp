/*
 * Follows log text through its whole path: a string stream goes into ReadLog, the result into
 * Summarize, and the summary into FormatSummary, whose text is compared or searched. Most checks
 * are made on the finished report, so its wording, order and indentation are part of what is
 * pinned down here. ParseUtcTime is tested by itself, on texts that differ from a good time in one
 * detail.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "services/analytics/LogReader.h"

namespace services::analytics {
namespace {

// Two runs of the game: start-up properties, a review answer, a permission callback, and a
// last line cut off by a crash.
constexpr const char* kFixture =
    R"({"ts":"2024-05-01T09:00:00.0000000Z","type":"user_property","name":"app_version","value":"1.0.0"})"
    "\n"
    R"({"ts":"2024-05-01T09:00:00.0000000Z","type":"user_property","name":"aspect_ratio","value":"0.4615385"})"
    "\n"
    R"({"ts":"2024-05-01T09:00:00.0000000Z","type":"user_property","name":"since_first_boot_days","value":"0"})"
    "\n"
    R"({"ts":"2024-05-01T09:00:00.0000000Z","type":"user_property","name":"play_time_minutes","value":"0"})"
    "\n"
    R"({"ts":"2024-05-01T09:20:00.0000000Z","type":"user_property","name":"play_time_minutes","value":"20"})"
    "\n"
    R"({"ts":"2024-05-03T18:00:00.0000000Z","type":"user_property","name":"app_version","value":"1.0.1"})"
    "\n"
    R"({"ts":"2024-05-03T18:00:00.0000000Z","type":"user_property","name":"since_first_boot_days","value":"2"})"
    "\n"
    R"({"ts":"2024-05-03T18:00:00.0000000Z","type":"user_property","name":"play_time_minutes","value":"20"})"
    "\n"
    R"({"ts":"2024-05-03T18:05:00.0000000Z","type":"event","name":"review_request_later","params":{}})"
    "\n"
    R"({"ts":"2024-05-03T18:05:00.0000000Z","type":"user_property","name":"review_request","value":"later"})"
    "\n"
    R"({"ts":"2024-05-03T18:06:00.0000000Z","type":"event","name":"ATTDialogCallback","params":{"att_status":"denied"}})"
    "\n"
    R"({"ts":"2024-05-03T18:07:00.0000000Z","type":"event","name":"ATTDialogCallback","params":{"att_status":"authorized"}})"
    "\n"
    R"({"ts":"2024-05-03T18:07:00.0000000Z","type":"event","name":"ATTDialogCallback","params":{"att_status":"denied"}})"
    "\n"
    R"({"ts":"2024-05-03T19:50:00.0000000Z","type":"user_property","name":"play_time_minutes","value":"125"})"
    "\n"
    R"({"ts":"2024-05-03T19:51:00.0000000Z","type":"user_property","name":"play_ti)";

// The fixture has 15 lines, of which the last has no closing quote or brace. That one is skipped
// and counted apart, which leaves 14 records.
TEST(LogSummaryTest, TheReportOfAFixtureLog) {
    std::istringstream in(kFixture);
    const LogSummary summary = Summarize(ReadLog(in));
    EXPECT_EQ(summary.records, 14u);
    EXPECT_EQ(summary.playTimeMinutes, 125);
    EXPECT_EQ(summary.userProperties.at("app_version"), "1.0.1");
    EXPECT_EQ(summary.eventCounts.at("ATTDialogCallback"), 3u);
    // The whole text is compared, so the order counts too: names are sorted, and so are the values
    // of a parameter. The last time seen is 19:50, from the last whole record, since the torn line
    // of 19:51 adds nothing. 125 minutes are 2 * 60 + 5.
    EXPECT_EQ(FormatSummary(summary),
              "records: 14 (1 line skipped, the last one torn)\n"
              "first seen: 2024-05-01T09:00:00.0000000Z\n"
              "last seen: 2024-05-03T19:50:00.0000000Z\n"
              "play time: 125 min (2 h 5 min)\n"
              "user properties (5):\n"
              "  app_version: 1.0.1\n"
              "  aspect_ratio: 0.4615385\n"
              "  play_time_minutes: 125\n"
              "  review_request: later\n"
              "  since_first_boot_days: 2\n"
              "events (2 kinds, 4 in all):\n"
              "  ATTDialogCallback: 3\n"
              "    att_status: authorized 1, denied 2\n"
              "  review_request_later: 1\n");
}

// Without records the times and the play time show a dash, while both headings stay, with counts
// of zero.
TEST(LogSummaryTest, AnEmptyLogHasNothingToReport) {
    std::istringstream in("");
    EXPECT_EQ(FormatSummary(Summarize(ReadLog(in))),
              "records: 0\n"
              "first seen: -\n"
              "last seen: -\n"
              "play time: -\n"
              "user properties (0):\n"
              "events (0 kinds, 0 in all):\n");
}

TEST(LogSummaryTest, APlayTimeThatIsNoNumberIsNotReported) {
    std::istringstream in(
        R"({"ts":"2024-05-01T09:00:00Z","type":"user_property","name":"play_time_minutes","value":"12"})"
        "\n"
        R"({"ts":"2024-05-01T09:01:00Z","type":"user_property","name":"play_time_minutes","value":"soon"})"
        "\n"
        R"({"ts":"2024-05-01T09:02:00Z","type":"user_property","name":"minutes_played","value":"40"})"
        "\n");
    // The contents are read once and summarized twice, as the second argument of Summarize only
    // chooses which property holds the play time.
    const LogContents contents = ReadLog(in);
    EXPECT_EQ(Summarize(contents).playTimeMinutes, 12) << "the latest one that reads as a number";
    EXPECT_EQ(Summarize(contents, "minutes_played").playTimeMinutes, 40);
}

TEST(LogSummaryTest, ControlCharactersFromTheLogAreShownEscaped) {
    std::istringstream in(
        R"({"ts":"2024-05-01T09:00:00Z","type":"user_property","name":"x\u001b]0;owned\u0007","value":"\u009b2J\\"})"
        "\n"
        R"({"ts":"2024-05-01T09:00:00Z","type":"event","name":"e\r\nforged: 1","params":{"p\u007f":"\u001b[31mred"}})"
        "\n"
        R"({"ts":"2024-05-01T09:00:00Z","type":"user_property","name":"kana","value":"\u3042\u00e9"})"
        "\n");
    const std::string report = FormatSummary(Summarize(ReadLog(in)));
    for (char c : report) {
        // A plain char may be signed. Without the cast the bytes of UTF-8 text, all above 0x7F,
        // could turn negative and fail the comparison with 0x20.
        const auto byte = static_cast<unsigned char>(c);
        EXPECT_TRUE(byte == '\n' || (byte >= 0x20 && byte != 0x7F))
            << "raw control byte " << int(byte);
    }
    // U+009B is a control character whose UTF-8 bytes, C2 9B, both pass the loop above, so only
    // this search covers it. The backslash is doubled to keep it apart from the start of an
    // escape.
    EXPECT_NE(report.find("  x\\x1b]0;owned\\x07: \\xc2\\x9b2J\\\\\n"), std::string::npos)
        << report;
    // With CR and LF escaped, an event name cannot begin a report line of its own.
    EXPECT_NE(report.find("  e\\x0d\\x0aforged: 1: 1\n"), std::string::npos) << report;
    EXPECT_NE(report.find("    p\\x7f: \\x1b[31mred 1\n"), std::string::npos) << report;
    EXPECT_NE(report.find("  kana: \xe3\x81\x82\xc3\xa9\n"), std::string::npos)
        << "other text is kept";
}

TEST(LogSummaryTest, UtcTimesAreReadStrictly) {
    struct Case {
        const char* text;
        bool valid;
    };
    // A fraction has one to seven digits, and the final Z is required. The 29th of February passes
    // for 2024, a leap year, and fails for 2023.
    const Case cases[] = {
        {"2024-05-01T09:00:00Z", true},           {"2024-05-01T09:00:00.1Z", true},
        {"2024-05-01T09:00:00.1234567Z", true},   {"2024-02-29T23:59:59Z", true},
        {"2023-02-29T00:00:00Z", false},          {"2024-05-01T24:00:00Z", false},
        {"2024-05-01T09:00:00", false},           {"2024-05-01T09:00:00.Z", false},
        {"2024-05-01T09:00:00.12345678Z", false}, {"2024-05-01 09:00:00Z", false},
        {"2024-5-01T09:00:00Z", false},           {"2024-05-01T09:00:00+01:00", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseUtcTime(c.text).has_value(), c.valid);
    }
    // The fraction counts by its place, not as a whole number: .25 is 250 ms, not 25.
    EXPECT_EQ(ParseUtcTime("2024-05-01T09:00:00.25Z")->ticks(),
              engine::DateTime(2024, 5, 1, 9, 0, 0, 250).ticks());
}

}  // namespace
}  // namespace services::analytics
