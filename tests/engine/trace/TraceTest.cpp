/*
 * Exercises the trace from two sides: the text of a single formatted line, and the events that
 * appear when the engine is stepped or used. The fixture sends written lines into a vector under a
 * mutex, and Events parses that vector back to JSON, so the tests compare fields instead of text.
 * The writer and the installed sources are state shared across tests, so TearDown uninstalls the
 * sources and closes the trace before the engine is torn down. The file tests open a path on disk
 * instead and do without the fixture.
 */
#include "engine/trace/Trace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include <unistd.h>

#include "EngineFixture.h"
#include "TempFolder.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Time.h"
#include "engine/platform/Application.h"
#include "engine/platform/HttpRequest.h"
#include "engine/platform/Prefs.h"
#include "engine/trace/TraceSources.h"

namespace {

using engine::automation::Trace;
using nlohmann::json;

// Collects trace lines; parsed on demand.
class TraceTest : public testing_support::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The lambda captures the fixture, so TearDown has to close the trace while the fixture
        // still exists. The lock is needed because some tests emit from a second thread.
        Trace::SetWriter([this](const std::string& line) {
            std::lock_guard lock(mutex);
            lines.push_back(line);
        });
    }
    void TearDown() override {
        // TearDown runs after a failed ASSERT too, so a test that installs sources need not remove
        // them itself.
        engine::automation::UninstallTraceSources();
        Trace::Close();
        EngineTest::TearDown();
    }
    // Returns copies in the order written. The lines of other events are parsed as well, so one
    // malformed line makes the call throw. Callers use at(0) where an event must exist: it throws
    // on an empty result instead of reading past the end.
    std::vector<json> Events(std::string_view ev) {
        std::lock_guard lock(mutex);
        std::vector<json> out;
        for (const auto& line : lines) {
            json j = json::parse(line);
            if (j["ev"] == ev) out.push_back(j);
        }
        return out;
    }
    std::mutex mutex;
    std::vector<std::string> lines;
};

// A field whose name clashes with a stamp gets an underscore. The renamed fields come out by name,
// ev_ ahead of f_, although f was passed first.
TEST(TraceFormat, StampsComeFirstThenTheFieldsInTheirOrder) {
    engine::automation::TraceStamp stamp{.t = 1.5, .rt = 2.25, .f = 90};
    EXPECT_EQ(Trace::FormatLine(stamp, "scene.loaded", {{"scene", "Title"}}),
              R"({"t":1.5,"rt":2.25,"f":90,"ev":"scene.loaded","scene":"Title"})");
    // A field named like a stamp cannot displace it.
    EXPECT_EQ(Trace::FormatLine(stamp, "x", {{"f", 1}, {"ev", "y"}}),
              R"({"t":1.5,"rt":2.25,"f":90,"ev":"x","ev_":"y","f_":1})");
    // A payload that is not an object has no member names of its own, so it goes under "value".
    EXPECT_EQ(Trace::FormatLine(stamp, "x", 5), R"({"t":1.5,"rt":2.25,"f":90,"ev":"x","value":5})");
}

TEST(TraceFormat, NothingIsWrittenWhileNoTraceIsOpen) {
    Trace::Close();
    EXPECT_FALSE(Trace::active());
    Trace::Emit("ignored");  // must not crash or write anywhere
}

TEST_F(TraceTest, LinesCarryTheManualClocksOfTheirFrame) {
    Trace::Emit("before");
    eng().RunFrames(30, 1.0 / 60.0);
    // The scale slows t alone: the first 30 frames add 0.5 s and the next 30 add 0.25 s, giving
    // 0.75, while rt reaches 1.0.
    engine::Time::SetTimeScale(0.5);
    eng().RunFrames(30, 1.0 / 60.0);
    Trace::Emit("after", {{"n", 1}});
    json before = Events("before").at(0), after = Events("after").at(0);
    EXPECT_EQ(before["f"], 0);
    EXPECT_EQ(before["t"], 0.0);
    EXPECT_EQ(after["f"], 60);
    EXPECT_NEAR(after["t"].get<double>(), 0.75, 1e-9);
    EXPECT_NEAR(after["rt"].get<double>(), 1.0, 1e-9);
    EXPECT_EQ(after["n"], 1);
}

TEST_F(TraceTest, EventsFromOtherThreadsTakeTheLatestFrameAndSaySo) {
    eng().RunFrames(12, 1.0 / 60.0);
    // Records frame 12 as the latest one, which the worker's line is then stamped with. The join
    // below makes sure that line has been written before Events reads the vector.
    Trace::NoteFrame();
    std::thread([] { Trace::Emit("worker.done", {{"ok", true}}); }).join();
    json e = Events("worker.done").at(0);
    EXPECT_EQ(e["f"], 12);
    EXPECT_EQ(e["thread"], "worker");
    EXPECT_EQ(e["ok"], true);
}

TEST_F(TraceTest, SourcesTraceScenesPreferencesUrlsAndLogLines) {
    engine::automation::InstallTraceSources();
    engine::SceneRegistry::Register("Title", [](engine::Scene&) {});
    // Loading and unloading take effect in the step after the request, so each has a Step of its
    // own: the load is stamped with frame 1 and the unload with frame 2.
    engine::SceneManager::LoadAsync("Title");
    Step();
    engine::SceneManager::UnloadAsync("Title");
    Step();
    // This test registers no scene of that name, so the request ends as scene.failed.
    engine::SceneManager::LoadAsync("Nowhere");
    Step();

    engine::Prefs::UseMemory();
    engine::Prefs::SetInt("musicOn", 0);
    engine::Prefs::SetString("name", "x");
    engine::Prefs::Save();
    engine::Prefs::DeleteKey("name");

    std::string opened;
    // Installing again passes an openUrl function, which shows that the url is both traced and
    // handed on. Lines collected before this stay, because they live in the fixture.
    engine::automation::UninstallTraceSources();
    engine::automation::InstallTraceSources(
        {.openUrl = [&](const std::string& url) { opened = url; }});
    engine::Application::OpenURL("https://example.org/more apps");
    engine::Log::Info("hello from the game");

    ASSERT_EQ(Events("scene.loaded").size(), 1u);
    EXPECT_EQ(Events("scene.loaded")[0]["scene"], "Title");
    EXPECT_EQ(Events("scene.loaded")[0]["f"], 1);
    EXPECT_EQ(Events("scene.unloaded").at(0)["f"], 2);
    EXPECT_EQ(Events("scene.failed").at(0)["scene"], "Nowhere");
    auto sets = Events("pref.set");
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0]["key"], "musicOn");
    EXPECT_EQ(sets[0]["type"], "int");
    EXPECT_EQ(sets[0]["value"], 0);
    EXPECT_EQ(sets[1]["type"], "string");
    EXPECT_EQ(Events("pref.save").at(0)["saved"], true);
    EXPECT_EQ(Events("pref.delete").at(0)["key"], "name");
    EXPECT_EQ(Events("url.open").at(0)["url"], "https://example.org/more apps");
    EXPECT_EQ(opened, "https://example.org/more apps");
    // The steps above may log lines of their own, so just the newest one is compared.
    auto logs = Events("log");
    ASSERT_FALSE(logs.empty());
    EXPECT_EQ(logs.back()["msg"], "hello from the game");
    EXPECT_EQ(logs.back()["level"], std::string(engine::ToString(engine::LogLevel::Info)));
}

TEST_F(TraceTest, BytesThatAreNotUtf8AreReplacedAndNothingThrows) {
    const std::string broken =
        "\xff\xfe"
        "body";
    engine::automation::TraceStamp stamp;
    std::string line;
    // Keys are repaired like values, nested ones included. The json::parse below rejects invalid
    // UTF-8, so it would throw if a raw byte were left.
    ASSERT_NO_THROW(
        line = Trace::FormatLine(stamp, "x", {{"body", broken}, {broken, {{"deep", broken}}}}));
    const json parsed = json::parse(line);
    EXPECT_EQ(parsed["body"],
              "\xef\xbf\xbd\xef\xbf\xbd"
              "body");

    // A worker's remote body and a stored key that is not UTF-8, through the trace sources.
    std::thread([&] { Trace::Emit("http.result", {{"body", broken}}); }).join();
    engine::automation::InstallTraceSources();
    engine::Prefs::UseMemory();
    EXPECT_NO_THROW(engine::Prefs::SetInt(broken, 1));
    EXPECT_NO_THROW(engine::Prefs::Save());
    // The repair concerns the trace alone: the preference is still found under its raw bytes.
    EXPECT_EQ(engine::Prefs::GetInt(broken), 1);
    EXPECT_NO_THROW(engine::Prefs::SetInt("musicOn", 0));
    EXPECT_EQ(Events("http.result").size(), 1u);
    EXPECT_EQ(Events("pref.set").size(), 2u);
}

TEST_F(TraceTest, SourcesTraceWhatAudioSourcesAreAskedToDo) {
    engine::Audio::Reset();
    engine::automation::InstallTraceSources();
    auto& source = main->CreateObject("BGM").AddComponent<engine::AudioSource>();
    source.SetClip(
        engine::AudioClip::FromSamples("title", std::vector<float>(4800, 0.0f), 1, 48000));
    // The audio clock stands at 0 after the Reset above, so the traced time must be 0.5.
    source.PlayScheduled(engine::Audio::dspTime() + 0.5);
    source.SetMute(true);
    source.PlayOneShot(
        engine::AudioClip::FromSamples("click", std::vector<float>(480, 0.0f), 1, 48000), 0.5f);
    source.Stop();
    auto scheduled = Events("audio.playScheduled");
    ASSERT_EQ(scheduled.size(), 1u);
    EXPECT_EQ(scheduled[0]["source"], "BGM");
    EXPECT_EQ(scheduled[0]["clip"], "title");
    EXPECT_NEAR(scheduled[0]["at"].get<double>(), 0.5, 1e-9);
    EXPECT_EQ(Events("audio.muteOn").size(), 1u);
    EXPECT_EQ(Events("audio.oneShot").at(0)["clip"], "click");
    EXPECT_EQ(Events("audio.stop").size(), 1u);
    engine::Audio::Reset();
}

TEST_F(TraceTest, SourcesTraceHttpRequestsAndTheirResults) {
    engine::automation::InstallTraceSources();
    // A scheme the client refuses: a network error without touching the network.
    engine::HttpRequest request = engine::HttpRequest::Get("ftp://example.invalid/log", 1);
    // The worker hands its result to the main thread; frames publish it.
    for (int frame = 0; frame < 100000 && !request.IsDone(); ++frame) {
        while (engine::HttpRequest::runningCount() > 0) std::this_thread::yield();
        Step();
    }
    // The frame limit of the loop makes a result that is never published end here as a failure.
    ASSERT_TRUE(request.IsDone());
    auto sent = Events("http.request");
    auto done = Events("http.result");
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(sent[0]["url"], "ftp://example.invalid/log");
    // The shared id is what links a result to its request.
    EXPECT_EQ(done[0]["id"], sent[0]["id"]);
    EXPECT_EQ(done[0]["networkError"], true);
}

TEST_F(TraceTest, UninstallGivesTheSlotsBack) {
    engine::automation::InstallTraceSources();
    engine::automation::UninstallTraceSources();
    // The fixture's writer is still set, so empty lists show that the sources stopped emitting,
    // not that the trace was closed.
    engine::Log::Info("not traced");
    engine::Application::OpenURL("https://example.org");
    EXPECT_TRUE(Events("log").empty());
    EXPECT_TRUE(Events("url.open").empty());
}

TEST(TraceFile, EachLineIsOnDiskAsSoonAsItIsWritten) {
    const testing_support::TempFolder folder("trace-test");
    const auto path = folder.path() / "trace.jsonl";
    ASSERT_TRUE(Trace::Open(path));
    Trace::Emit("one", {{"n", 1}});
    // Read while the trace is still open: nothing is held back in a buffer.
    std::ifstream in(path);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(json::parse(line)["ev"], "one");
    // No fixture closes this trace, so the test does it, before the folder object goes out of
    // scope.
    Trace::Close();
}

TEST(TraceFile, AnUnwritablePathLeavesTheTraceOff) {
    // The parent folder does not exist, so the file cannot be created. Open reports that with
    // false and must leave no half-open trace behind.
    EXPECT_FALSE(Trace::Open("/nonexistent-folder/trace.jsonl"));
    EXPECT_FALSE(Trace::active());
}

}  // namespace
