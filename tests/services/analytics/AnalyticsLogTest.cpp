/*
 * Follows analytics calls from the caller to a log of JSON lines, back through the log reader, and
 * out to an HTTP server in batches. A file-backed writer queues calls and writes them in the
 * background, so the tests call Flush or destroy the writer before they read the file. The wall
 * clock is set to a fixed time so that lines can be compared byte for byte, and a capturing log
 * sink lets warnings be checked. The upload tests add a local server to the same fixture. The last
 * tests need no files: they cover the validation rules, the in-memory recorder and the installed
 * instance.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "LocalHttpServer.h"
#include "LoopbackPorts.h"
#include "TempFolder.h"
#include "engine/core/Log.h"
#include "engine/core/WallClock.h"
#include "engine/trace/Trace.h"
#include "services/analytics/FileAnalytics.h"
#include "services/analytics/LogReader.h"
#include "services/analytics/RecordingAnalytics.h"
#include "services/analytics/Validation.h"

namespace services::analytics {
namespace {

// Written in the log as "2024-05-01T09:00:00.0000000Z", with seven decimals.
const engine::DateTime kStart(2024, 5, 1, 9, 0, 0, 0, engine::DateTimeKind::Utc);

// Binary mode keeps line ends as they were written, which the exact comparisons need. A file that
// cannot be opened reads as empty text.
std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Clock, log sinks and the log switch are shared by the whole process, so SetUp and TearDown
// change them in pairs. Writers live in the test bodies and are gone before the temporary folder
// is.
class AnalyticsLogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        temp_.emplace("fyndle-analytics");
        ASSERT_TRUE(temp_->ok());
        folder_ = temp_->path();
        engine::Log::SetEnabled(true);
        engine::Log::ClearSinks();
        engine::Log::AddSink(log_);
        engine::WallClock::Set(kStart);
    }
    void TearDown() override {
        engine::WallClock::UseSystem();
        engine::Log::ClearSinks();
        engine::Log::SetEnabled(false);
        temp_.reset();
    }
    // Without an address nothing is uploaded. The interval of an hour keeps the writer from
    // repeating uploads during a test, which leaves the sending mostly to UploadNow.
    std::unique_ptr<FileAnalytics> Make(std::string uploadUrl = {}, std::size_t batch = 100) {
        return std::make_unique<FileAnalytics>(
            FileAnalytics::Options{.dataFolder = folder_,
                                   .uploadUrl = std::move(uploadUrl),
                                   .uploadIntervalSeconds = 3600,
                                   .uploadBatchLines = batch});
    }
    // The writer chooses this file name inside its data folder, so a test can also put a file here
    // before the writer starts.
    std::filesystem::path LogPath() const { return folder_ / "analytics.jsonl"; }

    std::optional<testing_support::TempFolder> temp_;
    std::filesystem::path folder_;
    std::shared_ptr<engine::CaptureSink> log_ = std::make_shared<engine::CaptureSink>();
};

TEST_F(AnalyticsLogTest, CallsAreAppendedInOrderAndReadBack) {
    auto analytics = Make();
    analytics->SetUserProperty("app_version", "1.2.0");
    // Moving the clock between calls shows that a line carries the time of its call: the property
    // stays at 09:00:00 even if it is written after this, and the events get 09:00:01.5.
    engine::WallClock::Advance(1.5);
    analytics->LogEvent("review_request_yes");
    // "b_second" stands before "a_third" on purpose: sorting the parameters by name would swap
    // them, and both the text and the parsed record must keep the caller's order.
    analytics->LogEvent("ATTDialogCallback",
                        {{"att_status", "denied"}, {"b_second", "2"}, {"a_third", "3"}});
    // The calls only queue their lines; without this the file could still be missing some of them.
    ASSERT_TRUE(analytics->Flush());

    const std::string text = ReadAll(LogPath());
    EXPECT_EQ(
        text,
        R"({"ts":"2024-05-01T09:00:00.0000000Z","type":"user_property","name":"app_version","value":"1.2.0"})"
        "\n"
        R"({"ts":"2024-05-01T09:00:01.5000000Z","type":"event","name":"review_request_yes","params":{}})"
        "\n"
        R"({"ts":"2024-05-01T09:00:01.5000000Z","type":"event","name":"ATTDialogCallback","params":{"att_status":"denied","b_second":"2","a_third":"3"}})"
        "\n");

    std::string error;
    const auto contents = ReadLogFile(LogPath(), &error);
    ASSERT_TRUE(contents.has_value()) << error;
    ASSERT_EQ(contents->records.size(), 3u);
    EXPECT_EQ(contents->skippedLines, 0u);
    EXPECT_EQ(contents->records[0].type, RecordType::UserProperty);
    EXPECT_EQ(contents->records[0].value, "1.2.0");
    EXPECT_EQ(contents->records[1].ts, kStart.AddSeconds(1.5));
    const EventParameters expected = {
        {"att_status", "denied"}, {"b_second", "2"}, {"a_third", "3"}};
    EXPECT_EQ(contents->records[2].params, expected);
}

TEST_F(AnalyticsLogTest, ALaterRunAppendsAfterTheEarlierLines) {
    // The temporary writer is destroyed at the end of the statement, so its line is on disk before
    // the next writer opens the same file.
    Make()->LogEvent("first_run");
    Make()->LogEvent("second_run");  // the destructor writes what is queued
    const auto contents = ReadLogFile(LogPath(), nullptr);
    ASSERT_TRUE(contents.has_value());
    ASSERT_EQ(contents->records.size(), 2u);
    EXPECT_EQ(contents->records[0].name, "first_run");
    EXPECT_EQ(contents->records[1].name, "second_run");
}

// Each rejected call breaks one rule: a leading digit, a property name of 27 characters where 24
// are allowed, and a value of 37 where 36 are allowed. A rejected call leaves no line and does not
// disturb the valid one after it.
TEST_F(AnalyticsLogTest, InvalidCallsAreDroppedWithAWarning) {
    auto analytics = Make();
    analytics->LogEvent("1starts_with_digit");
    analytics->SetUserProperty("this_name_is_longer_than_24", "x");
    analytics->SetUserProperty("ok_name", std::string(37, 'v'));
    analytics->LogEvent("kept");
    ASSERT_TRUE(analytics->Flush());
    const auto contents = ReadLogFile(LogPath(), nullptr);
    ASSERT_TRUE(contents.has_value());
    ASSERT_EQ(contents->records.size(), 1u);
    EXPECT_EQ(contents->records[0].name, "kept");
    EXPECT_TRUE(log_->Contains(engine::LogLevel::Warning, "1starts_with_digit"));
    EXPECT_TRUE(log_->Contains(engine::LogLevel::Warning, "this_name_is_longer_than_24"));
    EXPECT_TRUE(log_->Contains(engine::LogLevel::Warning, "longer than 36 characters"));
}

TEST_F(AnalyticsLogTest, ATornLastLineIsSkippedByTheReaderAndCutByTheNextWriter) {
    const std::string good =
        R"({"ts":"2024-05-01T09:00:00.0000000Z","type":"event","name":"before_crash","params":{}})";
    // Stands for a write cut off by a crash: it stops inside a key's value and has no line end.
    const std::string torn = R"({"ts":"2024-05-01T09:00:01.0000000Z","type":"ev)";
    // The unnamed stream closes at the end of the statement, so the bytes are in the file before
    // the reader opens it.
    std::ofstream(LogPath(), std::ios::binary) << good << "\n" << torn;

    const auto before = ReadLogFile(LogPath(), nullptr);
    ASSERT_TRUE(before.has_value());
    // The reader leaves the file as it is. It returns the whole line, counts the fragment as
    // skipped and flags the tail as torn.
    EXPECT_EQ(before->records.size(), 1u);
    EXPECT_EQ(before->skippedLines, 1u);
    EXPECT_TRUE(before->tornTail);

    // The repair happens on construction, as the warning is expected before any event is logged.
    // Without the cut, the next record would be joined to the fragment and the reader would lose
    // both.
    auto analytics = Make();
    EXPECT_TRUE(log_->Contains(engine::LogLevel::Warning, "torn"));
    analytics->LogEvent("after_restart");
    ASSERT_TRUE(analytics->Flush());
    const auto after = ReadLogFile(LogPath(), nullptr);
    ASSERT_TRUE(after.has_value());
    ASSERT_EQ(after->records.size(), 2u);
    EXPECT_EQ(after->records[1].name, "after_restart");
    EXPECT_EQ(after->skippedLines, 0u);
    EXPECT_FALSE(after->tornTail);
}

TEST_F(AnalyticsLogTest, TheReaderSkipsLinesThatAreNotRecords) {
    // Five lines are skipped: the one that is not JSON, "b" for its time, "c" for its type, "d"
    // for its missing value, and "f" because 1e400 does not fit a double. The blank line is passed
    // over without being counted. "a" is valid without params, and "e" despite a field the reader
    // does not know.
    std::istringstream in(
        "not json\n"
        "\n"
        R"({"ts":"2024-05-01T09:00:00Z","type":"event","name":"a"})"
        "\n"
        R"({"ts":"yesterday","type":"event","name":"b"})"
        "\n"
        R"({"ts":"2024-05-01T09:00:00Z","type":"sound","name":"c"})"
        "\n"
        R"({"ts":"2024-05-01T09:00:00Z","type":"user_property","name":"d"})"
        "\n"
        R"({"ts":"2024-05-01T09:00:00Z","type":"event","name":"f","big":1e400})"
        "\n"
        R"({"ts":"2024-05-01T09:00:00.5Z","type":"user_property","name":"e","value":"1","extra":true})"
        "\n");
    const LogContents contents = ReadLog(in);
    ASSERT_EQ(contents.records.size(), 2u);
    EXPECT_EQ(contents.records[0].name, "a");
    EXPECT_EQ(contents.records[1].name, "e");
    EXPECT_EQ(contents.records[1].ts, kStart.AddSeconds(0.5));
    EXPECT_EQ(contents.skippedLines, 5u);
    // The input ends with a line end, so bad lines alone do not make a torn tail.
    EXPECT_FALSE(contents.tornTail);
}

TEST_F(AnalyticsLogTest, CallsAreTraced) {
    std::vector<std::string> lines;
    // The writer holds a reference to the local vector, so it has to be taken out again before the
    // test returns.
    engine::automation::Trace::SetWriter([&](const std::string& line) { lines.push_back(line); });
    auto analytics = Make();
    analytics->LogEvent("ATTDialogCallback", {{"att_status", "denied"}});
    analytics->SetUserProperty("review_request", "yes");
    // A space is not allowed in a name. The refused call still leaves one trace line, under an
    // event of its own, which makes three lines for three calls.
    analytics->LogEvent("bad name");
    engine::automation::Trace::SetWriter({});
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(
        lines[0].find(
            R"("ev":"analytics.event","name":"ATTDialogCallback","params":{"att_status":"denied"})"),
        std::string::npos)
        << lines[0];
    EXPECT_NE(
        lines[1].find(R"("ev":"analytics.userProperty","name":"review_request","value":"yes")"),
        std::string::npos)
        << lines[1];
    EXPECT_NE(lines[2].find(R"("ev":"analytics.rejected")"), std::string::npos) << lines[2];
}

// ---------------------------------------------------------------------------------------------

class AnalyticsUploadTest : public AnalyticsLogTest {
  protected:
    // The handler runs on the server's side while the test goes on, hence the lock. While failing
    // it answers 500 and returns before storing the body, so bodies_ holds accepted posts only.
    void SetUp() override {
        AnalyticsLogTest::SetUp();
        server_.emplace([this](httplib::Server& s) {
            s.Post("/collect", [this](const httplib::Request& req, httplib::Response& res) {
                std::lock_guard lock(mutex_);
                if (failing_) {
                    res.status = 500;
                    return;
                }
                bodies_.push_back(req.body);
                contentType_ = req.get_header_value("Content-Type");
                res.status = 204;
            });
        });
        ASSERT_TRUE(server_->running());
    }
    // The server stops first, so no request is still being handled while the rest of the fixture
    // is taken down.
    void TearDown() override {
        server_.reset();
        AnalyticsLogTest::TearDown();
    }
    std::string Url() const { return server_->Url("/collect"); }
    void SetFailing(bool failing) {
        std::lock_guard lock(mutex_);
        failing_ = failing;
    }
    // Returns a copy made under the lock, so a caller can walk through it while the server accepts
    // more posts.
    std::vector<std::string> bodies() {
        std::lock_guard lock(mutex_);
        return bodies_;
    }

    std::mutex mutex_;
    bool failing_ = false;
    std::vector<std::string> bodies_;
    std::string contentType_;
    // Last: stopped before what its handler uses goes.
    std::optional<testing_support::LocalHttpServer> server_;
};

TEST_F(AnalyticsUploadTest, AFailedUploadKeepsTheLinesForTheNextOne) {
    // Batches of two split the five lines into posts of 2, 2 and 1.
    auto analytics = Make(Url(), 2);
    for (const char* name : {"e1", "e2", "e3", "e4", "e5"}) analytics->LogEvent(name);

    SetFailing(true);
    const auto failed = analytics->UploadNow();
    EXPECT_FALSE(failed.ok);
    // The first refused batch ends the attempt and nothing counts as sent, so the next upload
    // starts again from the first line and sends all five.
    EXPECT_EQ(failed.linesSent, 0u);
    EXPECT_NE(failed.error.find("500"), std::string::npos) << failed.error;

    SetFailing(false);
    const auto sent = analytics->UploadNow();
    EXPECT_TRUE(sent.ok) << sent.error;
    EXPECT_EQ(sent.linesSent, 5u);
    const auto posted = bodies();
    ASSERT_EQ(posted.size(), 3u) << "batches of two lines";
    // Joining the bodies must give the file itself, which rules out lost, repeated, reordered or
    // rewritten lines in one comparison.
    EXPECT_EQ(posted[0] + posted[1] + posted[2], ReadAll(LogPath()))
        << "the lines exactly as logged";
    EXPECT_EQ(contentType_, "application/x-ndjson");

    EXPECT_EQ(analytics->UploadNow().linesSent, 0u) << "nothing is sent twice";
    // Nor by a later run: the cursor is kept beside the log. (The new writer may send "e6" by
    // itself, having never tried yet; either way each line goes out once.)
    analytics = Make(Url(), 2);
    analytics->LogEvent("e6");
    EXPECT_TRUE(analytics->UploadNow().ok);
    std::string all;
    for (const std::string& body : bodies()) all += body;
    // The bodies of both writers together equal the whole log, so the second one took up where the
    // first had stopped.
    EXPECT_EQ(all, ReadAll(LogPath()));
    EXPECT_NE(bodies().back().find("\"e6\""), std::string::npos);
}

TEST_F(AnalyticsUploadTest, WithoutAnAddressNothingIsSent) {
    auto analytics = Make();
    analytics->LogEvent("local_only");
    // A missing address is reported as a failed upload, not as a successful one with zero lines.
    // The event itself is still accepted and logged locally.
    const auto result = analytics->UploadNow();
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "no upload address");
    EXPECT_TRUE(bodies().empty());
}

TEST_F(AnalyticsUploadTest, TheWriterUploadsByItselfOnceTheIntervalHasPassed) {
    // An interval of 0 makes an upload due as soon as a line is written.
    auto analytics = std::make_unique<FileAnalytics>(FileAnalytics::Options{
        .dataFolder = folder_, .uploadUrl = Url(), .uploadIntervalSeconds = 0});
    analytics->LogEvent("auto");
    // Once written, the writer uploads before it looks at its queue again, so the UploadNow
    // asked for after the write finds nothing left.
    ASSERT_TRUE(analytics->Flush());
    EXPECT_EQ(analytics->UploadNow().linesSent, 0u);
    // Zero lines from UploadNow alone could also mean that nothing was ever sent; this one post
    // proves that the writer did it.
    ASSERT_EQ(bodies().size(), 1u);
    EXPECT_NE(bodies()[0].find("\"auto\""), std::string::npos);
}

// A server that never answers: the upload under way gives way to a Flush of newer lines and
// to the shutdown, instead of holding them up for its whole time-out, and keeps its lines.
TEST_F(AnalyticsUploadTest, AnUploadToASilentServerGivesWayToFlushAndShutdown) {
    // Declared before the writer, so the port outlives it and stays silent right through the
    // shutdown.
    const testing_support::SilentPort silent;
    ASSERT_TRUE(silent.ok());
    // With 20 seconds allowed for a transfer, an upload that gives way can be told from one that
    // ran into its time-out.
    auto analytics = std::make_unique<FileAnalytics>(
        FileAnalytics::Options{.dataFolder = folder_,
                               .uploadUrl = silent.site() + "/collect",
                               .uploadIntervalSeconds = 0,
                               .uploadTimeoutSeconds = 20});
    analytics->LogEvent("first");   // written, then the upload starts and waits
    analytics->LogEvent("second");  // queued behind the upload, or written with the first
    ASSERT_TRUE(analytics->Flush());
    EXPECT_NE(ReadAll(LogPath()).find("\"second\""), std::string::npos);
    analytics->LogEvent("third");
    // The destructor still writes what is queued, so "third" reaches the file although the upload
    // never finished.
    analytics.reset();  // returns although the server still says nothing
    const std::string log = ReadAll(LogPath());
    EXPECT_NE(log.find("\"third\""), std::string::npos);
    // This file beside the log records how far uploads have come. As none succeeded it must not
    // exist, and a later run would offer every line again.
    EXPECT_FALSE(std::filesystem::exists(LogPath().string() + ".uploaded"))
        << "nothing counts as sent";
    EXPECT_TRUE(log_->Contains(engine::LogLevel::Warning, "the transfer ended early"))
        << "given up, not timed out";
    // Leaving out the first letter matches both "Timed out" and "timed out".
    EXPECT_FALSE(log_->Contains(engine::LogLevel::Warning, "imed out"));
}

// ---------------------------------------------------------------------------------------------

TEST(AnalyticsValidationTest, Rules) {
    struct Case {
        std::string name;
        EventParameters params;
        bool valid;
    };
    // Names may have up to 40 characters; the case after this one adds a letter to make 41.
    const std::string max40(40, 'a');
    EventParameters many;
    // One parameter over the limit: 26 are refused, while the first 25 of them pass. The names
    // differ because a repeated name is refused as well.
    for (int i = 0; i < 26; ++i) many.emplace_back("p" + std::to_string(i), "v");
    EventParameters enough(many.begin(), many.begin() + 25);
    const Case events[] = {
        {"review_request_yes", {}, true},
        {"ATTDialogCallback", {{"att_status", "notDetermined"}}, true},
        {max40, {}, true},
        {max40 + "a", {}, false},
        {"", {}, false},
        {"_leading", {}, false},
        {"9lives", {}, false},
        {"has space", {}, false},
        {"has-dash", {}, false},
        {"e", {{"", "v"}}, false},
        {"e", {{"1p", "v"}}, false},
        {"e", {{"p", std::string(100, 'x')}}, true},
        {"e", {{"p", std::string(101, 'x')}}, false},
        {"e", {{"p", "\xe3\x81\x82"}}, true},  // one character, three bytes
        {"e", {{"p", "\xff"}}, false},         // not UTF-8
        {"e", {{"p", "\xc0\xaf"}}, false},     // overlong
        {"e", {{"p", "\xe3\x81"}}, false},     // cut short
        {"e", {{"p", "a"}, {"p", "b"}}, false},
        {"e", enough, true},
        {"e", many, false},
    };
    // CheckEvent returns the reason for a refusal and an empty string for a valid event, so
    // emptiness is compared with the expected verdict and the reason is printed on a mismatch.
    for (const Case& c : events) {
        SCOPED_TRACE(PrintableName(c.name.substr(0, 50)));
        EXPECT_EQ(CheckEvent(c.name, c.params).empty(), c.valid) << CheckEvent(c.name, c.params);
    }
    EXPECT_EQ(CheckUserProperty("since_first_boot_minutes", "2879"), "");  // exactly 24 characters
    EXPECT_NE(CheckUserProperty("since_first_boot_minutesX", "1"), "");
    EXPECT_EQ(CheckUserProperty("ios_version", ""), "");
    // Thirteen characters in 15 bytes. The string is built by count because a literal would end at
    // its first zero byte; such bytes are accepted in a value.
    EXPECT_EQ(CheckUserProperty("p", std::string(12, '\0') + "\xe3\x81\x82"), "");
    EXPECT_EQ(CheckUserProperty("p", std::string(36, 'x')), "");
    EXPECT_NE(CheckUserProperty("p", std::string(37, 'x')), "");
    // The limit counts characters, not bytes: 35 letters and two three-byte characters make 37,
    // one too many.
    EXPECT_NE(CheckUserProperty("p", std::string(35, 'x') + "\xe3\x81\x82\xe3\x81\x82"), "");
}

// The recorder keeps refused calls too, marked with the reason. calls() therefore has five entries
// with the bad name at index 3, while events() and eventCount leave it out and report two events
// and a count of 0.
TEST(RecordingAnalyticsTest, RecordsEveryCallWithItsVerdict) {
    RecordingAnalytics analytics;
    analytics.SetUserProperty("review_request", "later");
    analytics.SetUserProperty("review_request", "yes");
    analytics.LogEvent("review_request_yes");
    analytics.LogEvent("bad name!");
    analytics.LogEvent("ATTDialogCallback", {{"att_status", "authorized"}});

    EXPECT_EQ(analytics.calls().size(), 5u);
    EXPECT_FALSE(analytics.calls()[3].valid);
    EXPECT_FALSE(analytics.calls()[3].invalidReason.empty());
    // The last value set wins, whereas userPropertyOrder lists the name once for each call that
    // set it.
    EXPECT_EQ(analytics.userProperty("review_request"), "yes");
    EXPECT_EQ(analytics.userProperty("never_set"), std::nullopt);
    EXPECT_EQ(analytics.userPropertyOrder(),
              (std::vector<std::string>{"review_request", "review_request"}));
    EXPECT_EQ(analytics.eventCount("review_request_yes"), 1u);
    EXPECT_EQ(analytics.eventCount("bad name!"), 0u);
    ASSERT_EQ(analytics.events().size(), 2u);
    EXPECT_EQ(analytics.events()[1].params, (EventParameters{{"att_status", "authorized"}}));
    analytics.Clear();
    EXPECT_TRUE(analytics.calls().empty());
}

// The instance is shared by the whole process. The first check relies on no earlier test having
// left one installed, and the reset to null at the end keeps that true for later tests.
TEST(AnalyticsInstanceTest, TheInstanceIsWhatTheAppInstalled) {
    EXPECT_EQ(Analytics::Instance(), nullptr);
    auto recording = std::make_shared<RecordingAnalytics>();
    Analytics::SetInstance(recording);
    Analytics::Instance()->LogEvent("review_request_later");
    EXPECT_EQ(recording->eventCount("review_request_later"), 1u);
    Analytics::SetInstance(nullptr);
    EXPECT_EQ(Analytics::Instance(), nullptr);
}

}  // namespace
}  // namespace services::analytics
