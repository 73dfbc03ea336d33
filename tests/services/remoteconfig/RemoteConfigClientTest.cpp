/*
 * Runs RemoteConfigClient against a loopback HTTP server, a temporary data folder and a wall clock
 * that the tests set by hand. The usual path is MakeClient, which installs the defaults, then
 * FetchAndWait, which returns once the continuation has run, then Activate, which makes the
 * fetched values readable. Destroying a client and making another over the same folder plays the
 * part of the next run of the game. The server's handler and the tests share the reply mode, the
 * hit count and the hold flags under one mutex.
 */
#include "services/remoteconfig/RemoteConfigClient.h"

#include <fstream>
#include <memory>
#include <vector>

#include "LoopbackPorts.h"
#include "ServiceTestSupport.h"
#include "engine/core/Log.h"
#include "engine/core/WallClock.h"
#include "engine/trace/Trace.h"

namespace services::remoteconfig {
namespace {

using namespace std::chrono_literals;
using services_test::LocalServer;
using services_test::Probe;
using services_test::TempFolder;

// Each value differs from the default that MakeClient sets for the same key, so a read tells which
// of the two it came from. "soon" is there to fail as an integer.
constexpr const char* kDocument = R"({"parameters": {
    "Banner_on": false,
    "Interstitial_startCount": 5,
    "ReviewRequest_startCount": "soon",
    "CommonDialog_contents": "{\"isDisplay\": true}"
}})";

// The expected fetch times and throttle ends are worked out from this instant, which SetUp gives
// to the clock.
const engine::DateTime kStart(2024, 5, 1, 9, 0, 0, 0, engine::DateTimeKind::Utc);

class RemoteConfigClientTest : public ::testing::Test {
  protected:
    // Chooses how /config answers. Hold parks the request until Release is called or five seconds
    // have passed.
    enum class Mode { Ok, Throttle, Busy, Error, NotJson, Hold };

    // The log and the clock are global, so whatever is set here must be undone in TearDown. Old
    // sinks are cleared first, which leaves log_ as the only one.
    void SetUp() override {
        ASSERT_FALSE(folder_.path().empty());
        ASSERT_TRUE(server_.running());
        engine::Log::SetEnabled(true);
        engine::Log::ClearSinks();
        engine::Log::AddSink(log_);
        engine::WallClock::Set(kStart);
    }
    void TearDown() override {
        // Comes first so that a handler still parked can finish at once, instead of sitting out
        // its five seconds while the server is being taken down.
        Release();
        engine::WallClock::UseSystem();
        engine::Log::ClearSinks();
        engine::Log::SetEnabled(false);
    }

    // Handlers run on the server's threads, not on the test's, hence the lock around the shared
    // state.
    void Routes(httplib::Server& server) {
        server.Get("/config", [this](const httplib::Request&, httplib::Response& res) {
            Mode mode;
            {
                std::unique_lock lock(mutex_);
                // Counted before any waiting, so a request that is held, or that the client gives
                // up, still counts as a hit.
                ++hits_;
                mode = mode_;
                if (mode == Mode::Hold) {
                    held_ = true;
                    heldChanged_.notify_all();
                    // Waiting gives the mutex back, which lets SetMode and Release get in
                    // meanwhile. The predicate also covers a Release that came before the wait
                    // began.
                    heldChanged_.wait_for(lock, 5s, [this] { return released_; });
                    // Read again because a test may have changed the mode while the request was
                    // parked. If it is still Hold, the document is sent as for Ok.
                    mode = mode_;
                }
            }
            switch (mode) {
                case Mode::Ok:
                case Mode::Hold:
                    res.set_content(document_, "application/json");
                    break;
                case Mode::Throttle:
                    res.status = 429;
                    // Counted from kStart this gives a throttle end of 09:02:00.
                    res.set_header("Retry-After", "120");
                    break;
                case Mode::Busy:
                    // Sent without a Retry-After header, so the client has to use a waiting time
                    // of its own.
                    res.status = 503;
                    break;
                case Mode::Error:
                    res.status = 500;
                    res.set_content("oops", "text/plain");
                    break;
                case Mode::NotJson:
                    res.set_content("<html>maintenance</html>", "text/html");
                    break;
            }
        });
        // The redirect leads to /config, so a client that follows it gets the document from there
        // and adds one hit.
        server.Get("/moved", [](const httplib::Request&, httplib::Response& res) {
            res.status = 302;
            res.set_header("Location", "/config");
        });
    }

    void SetMode(Mode mode) {
        std::lock_guard lock(mutex_);
        mode_ = mode;
    }
    int hits() {
        std::lock_guard lock(mutex_);
        return hits_;
    }
    // Returns false if no request arrives within ten seconds. The flag is not reset afterwards, so
    // this can tell only the first held request of a test.
    bool WaitUntilHeld() {
        std::unique_lock lock(mutex_);
        return heldChanged_.wait_for(lock, 10s, [this] { return held_; });
    }
    void Release() {
        {
            std::lock_guard lock(mutex_);
            // Stays set for the rest of the test: a request that comes later in Hold mode passes
            // straight through.
            released_ = true;
        }
        heldChanged_.notify_all();
    }

    // All clients of a test share one data folder, so a later one starts with what an earlier one
    // kept there. An empty source gives a client that can read kept values but cannot fetch.
    std::unique_ptr<RemoteConfigClient> MakeClient(std::string source) {
        auto client = std::make_unique<RemoteConfigClient>(
            RemoteConfigClient::Options{.source = std::move(source), .dataFolder = folder_.path()});
        // Nothing waits for this call to finish, and tests read the defaults right after it, so
        // they must be in place when it returns.
        client->SetDefaultsAsync(
            {{"Banner_on", true},
             {"Interstitial_startCount", int64_t{3}},
             {"ReviewRequest_startCount", int64_t{3}},
             {"CommonDialog_contents", std::string(R"({"isDisplay": false})")}});
        return client;
    }
    std::unique_ptr<RemoteConfigClient> MakeClient() { return MakeClient(server_.Url("/config")); }

    // Fetches and waits for the one continuation.
    static Task FetchAndWait(RemoteConfigClient& client, Probe& probe,
                             std::optional<std::chrono::milliseconds> expiration = std::nullopt) {
        // Without an expiration the interval from the client's settings applies. Zero milliseconds
        // asks for a fetch however recent the last success is.
        Task task = expiration ? client.FetchAsync(*expiration) : client.FetchAsync();
        probe.Attach(task);
        // A timeout is recorded as a failure but does not end the test, and the task is returned
        // either way.
        EXPECT_TRUE(probe.WaitForCall());
        return task;
    }

    static void ExpectDefaults(const RemoteConfig& config) {
        EXPECT_TRUE(config.GetValue("Banner_on").BooleanValue());
        EXPECT_EQ(config.GetValue("Banner_on").source(), ValueSource::Default);
        EXPECT_EQ(config.GetValue("Interstitial_startCount").LongValue(), 3);
        EXPECT_EQ(config.GetValue("CommonDialog_contents").StringValue(),
                  R"({"isDisplay": false})");
    }

    // Rethrows the stored exception to get at its type. The task must have faulted, because
    // rethrowing a null exception pointer is undefined. An exception other than FetchError gives
    // None, which none of the callers expect.
    static FetchFailureReason FaultReason(const Task& task) {
        try {
            std::rethrow_exception(task.exception());
        } catch (const FetchError& e) {
            return e.reason();
        } catch (...) {
        }
        return FetchFailureReason::None;
    }

    TempFolder folder_;
    std::shared_ptr<engine::CaptureSink> log_ = std::make_shared<engine::CaptureSink>();
    std::mutex mutex_;
    std::condition_variable heldChanged_;
    Mode mode_ = Mode::Ok;
    int hits_ = 0;
    bool held_ = false;
    bool released_ = false;
    // The handler reads this without the lock, so a test that changes it must do so before it
    // starts a fetch.
    std::string document_ = kDocument;
    // Must stay the last member. Members are built in order and destroyed in reverse, so the
    // mutex, the flags and the document exist before a handler can run and outlive the server.
    LocalServer server_{[this](httplib::Server& s) { Routes(s); }};
};

TEST_F(RemoteConfigClientTest, BeforeAnyFetchEveryKeyReadsItsDefault) {
    auto client = MakeClient();
    ExpectDefaults(*client);
    EXPECT_EQ(client->Info().lastFetchStatus, LastFetchStatus::NoFetchYet);
    EXPECT_FALSE(client->Info().fetchTime.has_value());
    // A key with neither a remote value nor a default still gives a value, marked Static, that
    // reads as zero.
    const ConfigValue unknown = client->GetValue("NoSuchKey");
    EXPECT_EQ(unknown.source(), ValueSource::Static);
    EXPECT_EQ(unknown.LongValue(), 0);
    // Reading values must not cause a request by itself.
    EXPECT_EQ(hits(), 0);
}

TEST_F(RemoteConfigClientTest, AFetchedDocumentAppliesOnlyOnceActivated) {
    auto client = MakeClient();
    Probe probe;
    Task task = FetchAndWait(*client, probe);

    EXPECT_EQ(probe.status(), TaskStatus::Completed);
    EXPECT_NE(probe.thread(), std::this_thread::get_id()) << "continuations run on the worker";
    const FetchInfo info = client->Info();
    EXPECT_EQ(info.lastFetchStatus, LastFetchStatus::Success);
    EXPECT_EQ(info.lastFetchFailureReason, FetchFailureReason::None);
    // An assertion that stops the test, since the next line dereferences the optional.
    ASSERT_TRUE(info.fetchTime.has_value());
    EXPECT_EQ(*info.fetchTime, kStart);
    ExpectDefaults(*client);  // fetched, not active yet

    EXPECT_TRUE(client->Activate());
    EXPECT_FALSE(client->GetValue("Banner_on").BooleanValue());
    EXPECT_EQ(client->GetValue("Banner_on").source(), ValueSource::Remote);
    EXPECT_EQ(client->GetValue("Interstitial_startCount").LongValue(), 5);
    EXPECT_EQ(client->GetValue("CommonDialog_contents").StringValue(), R"({"isDisplay": true})");
    // A remote text that is no integer fails the typed read; the caller falls back.
    EXPECT_THROW(client->GetValue("ReviewRequest_startCount").LongValue(), ConversionError);
    EXPECT_FALSE(client->Activate()) << "nothing new to activate";

    // The client is destroyed before the count is checked, so a second call made during shutdown
    // would show up as well.
    client.reset();
    EXPECT_EQ(probe.calls(), 1);
}

TEST_F(RemoteConfigClientTest, ActivateAsyncRunsAfterTheFetchBeforeIt) {
    auto client = MakeClient();
    // The two calls follow each other without a wait. The activation queues behind the fetch, so
    // waiting for it alone is enough for both to be done and for the fetched 5 to be active.
    Task fetch = client->FetchAsync();
    Task activation = client->ActivateAsync();
    ASSERT_TRUE(activation.WaitFor(20s));
    EXPECT_TRUE(fetch.IsCompleted());
    EXPECT_TRUE(activation.IsCompleted());
    EXPECT_EQ(client->GetValue("Interstitial_startCount").LongValue(), 5);
}

// The inner scope matters: the first client is gone before the second one opens the same folder.
// Values, their source, the status and the fetch time all have to survive.
TEST_F(RemoteConfigClientTest, ANextRunStartsWithWhatAnEarlierRunActivated) {
    {
        auto first = MakeClient();
        Probe probe;
        FetchAndWait(*first, probe);
        first->Activate();
    }
    // The next run has no source at all: what it reads comes from the data folder.
    auto second = MakeClient("");
    EXPECT_EQ(second->GetValue("Interstitial_startCount").LongValue(), 5);
    EXPECT_EQ(second->GetValue("Banner_on").source(), ValueSource::Remote);
    EXPECT_EQ(second->Info().lastFetchStatus, LastFetchStatus::Success);
    EXPECT_EQ(second->Info().fetchTime, kStart);
}

TEST_F(RemoteConfigClientTest, ValuesFetchedButNotActivatedWaitForTheNextActivation) {
    {
        auto first = MakeClient();
        Probe probe;
        // There is no Activate in this run. The document is kept in the folder all the same, but
        // apart from the active values, so the second run begins with the defaults and its own
        // Activate brings in the 5.
        FetchAndWait(*first, probe);
    }
    auto second = MakeClient("");
    ExpectDefaults(*second);
    EXPECT_TRUE(second->Activate());
    EXPECT_EQ(second->GetValue("Interstitial_startCount").LongValue(), 5);
}

TEST_F(RemoteConfigClientTest, EachKindOfSourceDeliversTheDocument) {
    const std::filesystem::path file = folder_.path() / "with space.json";
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // client reads it.
    std::ofstream(file) << kDocument;
    struct Case {
        std::string name;
        std::string source;
    };
    const Case cases[] = {
        {"http", server_.Url("/config")},
        {"redirected", server_.Url("/moved")},
        {"plain path", file.string()},
        {"file address", "file://" + (folder_.path() / "with%20space.json").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the 5 read at the end could come from the copy that the case before had
        // kept.
        std::filesystem::remove(folder_.path() / "remote-config.json");
        auto client = MakeClient(c.source);
        Probe probe;
        Task task = FetchAndWait(*client, probe);
        EXPECT_TRUE(task.IsCompleted()) << task.error();
        client->Activate();
        EXPECT_EQ(client->GetValue("Interstitial_startCount").LongValue(), 5);
    }
}

// Whatever goes wrong, the outcome has the same shape: one continuation call, a faulted task, the
// same message in the task and in the info, and the defaults still in force.
TEST_F(RemoteConfigClientTest, EveryFailureEndsOnceWithTheDefaults) {
    const testing_support::RefusedPort refusing;
    const std::filesystem::path array = folder_.path() / "array.json";
    const std::filesystem::path nested = folder_.path() / "nested.json";
    const std::filesystem::path bare = folder_.path() / "bare.json";
    std::ofstream(array) << R"([{"Banner_on": false}])";
    std::ofstream(nested) << R"({"parameters": {"Banner_on": {"value": false}}})";
    std::ofstream(bare) << R"({"Banner_on": false})";
    struct Case {
        std::string name;
        std::string source;
        Mode mode;
        int64_t timeoutMs;
        std::string message;  // a part of the failure text
    };
    // The messages are fragments, and "onnect" and "imeout" leave out the first letter so that its
    // case does not matter. The slow server holds its answer for up to five seconds, far beyond
    // the 300 ms allowed. A timeout of 0 in this table means that the client's own setting is
    // kept.
    const Case cases[] = {
        {"no source", "", Mode::Ok, 0, "no source"},
        {"refused", refusing.site() + "/config", Mode::Ok, 0, "onnect"},
        {"slow server", server_.Url("/config"), Mode::Hold, 300, "imeout"},
        {"server error", server_.Url("/config"), Mode::Error, 0, "500"},
        {"not JSON", server_.Url("/config"), Mode::NotJson, 0, "not JSON"},
        {"not an object", array.string(), Mode::Ok, 0, "not a JSON object"},
        {"value not a scalar", nested.string(), Mode::Ok, 0, "Banner_on"},
        {"no parameters", bare.string(), Mode::Ok, 0, "parameters"},
        {"missing file", (folder_.path() / "absent.json").string(), Mode::Ok, 0, "cannot open"},
        {"unsupported address", "ftp://127.0.0.1/config", Mode::Ok, 0, "unsupported"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetMode(c.mode);
        std::filesystem::remove(folder_.path() / "remote-config.json");
        auto client = MakeClient(c.source);
        ConfigSettings settings;
        if (c.timeoutMs > 0) settings.fetchTimeoutMs = c.timeoutMs;
        client->SetConfigSettingsAsync(settings);
        Probe probe;
        Task task = FetchAndWait(*client, probe);

        EXPECT_EQ(probe.status(), TaskStatus::Faulted);
        EXPECT_EQ(FaultReason(task), FetchFailureReason::Error);
        EXPECT_NE(task.error().find(c.message), std::string::npos) << task.error();
        const FetchInfo info = client->Info();
        EXPECT_EQ(info.lastFetchStatus, LastFetchStatus::Failure);
        EXPECT_EQ(info.lastFetchFailureReason, FetchFailureReason::Error);
        EXPECT_EQ(info.failureMessage, task.error());
        // A failed fetch leaves nothing to activate.
        EXPECT_FALSE(client->Activate());
        ExpectDefaults(*client);
        client.reset();
        EXPECT_EQ(probe.calls(), 1);
    }
}

TEST_F(RemoteConfigClientTest, AFailedFetchKeepsTheValuesActivatedBefore) {
    auto client = MakeClient();
    Probe first;
    FetchAndWait(*client, first);
    client->Activate();
    SetMode(Mode::Error);
    Probe second;
    // The clock has not moved since the first fetch, so an expiration of zero makes sure that this
    // one goes out and meets the error, not an answer from the last success.
    FetchAndWait(*client, second, 0ms);
    EXPECT_EQ(second.status(), TaskStatus::Faulted);
    EXPECT_EQ(client->GetValue("Interstitial_startCount").LongValue(), 5);
    // The fetch time stays that of the values fetched.
    EXPECT_EQ(client->Info().fetchTime, kStart);
}

TEST_F(RemoteConfigClientTest, TheMinimumIntervalServesFetchesFromTheLastSuccess) {
    auto client = MakeClient();
    client->SetConfigSettingsAsync({.minimumFetchIntervalMs = 60 * 60 * 1000});
    struct Step {
        double advanceMinutes;
        std::optional<std::chrono::milliseconds> expiration;
        bool developerMode;
        int hitsAfter;
    };
    // Minutes since the last success decide. After the first fetch they are 30, then 59, both
    // under 60. The zero expiration fetches at minute 59, so the next two steps stand at 10 and 21
    // against a limit of 20, and only the second goes out. Developer mode fetches one minute
    // later. The last step puts the clock 119 minutes before that success plus one more, and a
    // negative age does not count as fresh.
    const Step steps[] = {
        {0, std::nullopt, false, 1},   // the first fetch goes out
        {30, std::nullopt, false, 1},  // inside the hour: from the last success
        {29, std::nullopt, false, 1},
        {0, 0ms, false, 2},     // an expiration of zero always goes out
        {10, 20min, false, 2},  // the expiration given wins over the setting
        {11, 20min, false, 3},
        {1, std::nullopt, true, 4},      // developer mode waives the minimum interval
        {-120, std::nullopt, false, 5},  // clock set back: the last success is "in the future"
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        const Step& step = steps[i];
        // Advance takes seconds, and a negative amount sets the clock back.
        engine::WallClock::Advance(step.advanceMinutes * 60);
        // Starts from the current settings so that the one-hour interval stays while developer
        // mode is switched.
        ConfigSettings settings = client->configSettings();
        settings.developerMode = step.developerMode;
        client->SetConfigSettingsAsync(settings);
        Probe probe;
        FetchAndWait(*client, probe, step.expiration);
        EXPECT_EQ(probe.status(), TaskStatus::Completed);
        // A fetch served from the last success reports the same as one that went out; only the hit
        // count tells them apart.
        EXPECT_EQ(client->Info().lastFetchStatus, LastFetchStatus::Success);
        EXPECT_EQ(hits(), step.hitsAfter);
    }
}

TEST_F(RemoteConfigClientTest, AServerThrottleHoldsEveryFetchUntilItsEnd) {
    SetMode(Mode::Throttle);
    auto client = MakeClient();
    Probe first;
    Task throttled = FetchAndWait(*client, first, 0ms);
    EXPECT_EQ(first.status(), TaskStatus::Faulted);
    EXPECT_EQ(FaultReason(throttled), FetchFailureReason::Throttled);
    FetchInfo info = client->Info();
    EXPECT_EQ(info.lastFetchStatus, LastFetchStatus::Failure);
    EXPECT_EQ(info.lastFetchFailureReason, FetchFailureReason::Throttled);
    ASSERT_TRUE(info.throttledEndTime.has_value());
    EXPECT_EQ(*info.throttledEndTime, kStart.AddSeconds(120));
    EXPECT_EQ(hits(), 1);

    // Inside the throttle nothing goes out, not even with an expiration of zero, and not from a
    // later run either.
    SetMode(Mode::Ok);
    // One second short of the 120 that the server asked for.
    engine::WallClock::Advance(119);
    // The old client is destroyed before the new one is made, because plain assignment would build
    // the new one first, with both on the same folder.
    client.reset();
    client = MakeClient();
    Probe second;
    Task held = FetchAndWait(*client, second, 0ms);
    EXPECT_EQ(FaultReason(held), FetchFailureReason::Throttled);
    EXPECT_EQ(hits(), 1);

    // At exactly 120 seconds the throttle is over, so the end time itself no longer blocks.
    engine::WallClock::Advance(1);
    Probe third;
    Task after = FetchAndWait(*client, third, 0ms);
    EXPECT_TRUE(after.IsCompleted()) << after.error();
    EXPECT_EQ(hits(), 2);
}

TEST_F(RemoteConfigClientTest, A503WithoutRetryAfterThrottlesForFiveMinutes) {
    SetMode(Mode::Busy);
    auto client = MakeClient();
    Probe probe;
    Task task = FetchAndWait(*client, probe);
    EXPECT_EQ(FaultReason(task), FetchFailureReason::Throttled);
    // The waiting time of five minutes comes from the client, as the reply named none.
    EXPECT_EQ(client->Info().throttledEndTime, kStart.AddMinutes(5));
}

TEST_F(RemoteConfigClientTest, TheStatusIsPendingWhileAnyFetchIsOutstanding) {
    SetMode(Mode::Hold);
    auto client = MakeClient();
    Probe first;
    Probe second;
    LastFetchStatus seenByFirst = LastFetchStatus::NoFetchYet;
    LastFetchStatus seenBySecond = LastFetchStatus::NoFetchYet;
    // The status is read inside the continuation, because by the time the test wakes up the second
    // fetch may have finished too.
    first.OnFirst([&](const Task&) { seenByFirst = client->Info().lastFetchStatus; });
    second.OnFirst([&](const Task&) { seenBySecond = client->Info().lastFetchStatus; });
    first.Attach(client->FetchAsync(0ms));
    // Makes sure that the first fetch is under way at the server, so the second one can only queue
    // behind it.
    ASSERT_TRUE(WaitUntilHeld());
    second.Attach(client->FetchAsync(0ms));
    EXPECT_EQ(client->Info().lastFetchStatus, LastFetchStatus::Pending);

    // Set before Release, so the parked handler finds Ok when it reads the mode again.
    SetMode(Mode::Ok);
    Release();
    ASSERT_TRUE(first.WaitForCall());
    ASSERT_TRUE(second.WaitForCall());
    EXPECT_EQ(seenByFirst, LastFetchStatus::Pending) << "the second fetch was still queued";
    EXPECT_EQ(seenBySecond, LastFetchStatus::Success);
    client.reset();
    EXPECT_EQ(first.calls(), 1);
    EXPECT_EQ(second.calls(), 1);
}

// Covers three states of work at once: a request waiting for its answer, a fetch in the queue and
// an activation in the queue.
TEST_F(RemoteConfigClientTest, ShutdownCancelsWhatIsInFlightAndQueued) {
    SetMode(Mode::Hold);
    auto client = MakeClient();
    Probe inFlight;
    Probe queued;
    Probe activation;
    inFlight.Attach(client->FetchAsync());
    ASSERT_TRUE(WaitUntilHeld());
    queued.Attach(client->FetchAsync());
    activation.Attach(client->ActivateAsync());

    client.reset();  // the server still holds its answer: the transfer is abandoned
    // There is no wait before these checks, so every continuation must have run by the time the
    // destructor returns.
    EXPECT_EQ(inFlight.calls(), 1);
    EXPECT_EQ(queued.calls(), 1);
    EXPECT_EQ(activation.calls(), 1);
    EXPECT_EQ(inFlight.status(), TaskStatus::Cancelled);
    EXPECT_EQ(queued.status(), TaskStatus::Cancelled);
    EXPECT_EQ(activation.status(), TaskStatus::Cancelled);

    // A cancelled fetch learned nothing: the kept info is as before.
    auto next = MakeClient("");
    EXPECT_EQ(next->Info().lastFetchStatus, LastFetchStatus::NoFetchYet);
}

// Here the client is destroyed on its own worker thread, where waiting for that same thread to end
// would never finish.
TEST_F(RemoteConfigClientTest, TheLastHolderMayLetGoInsideAContinuation) {
    std::shared_ptr<RemoteConfig> client = MakeClient();
    std::weak_ptr<RemoteConfig> watch = client;
    Probe probe;
    Task task = client->FetchAsync();
    // The continuation keeps the client, as game code does; once the test lets go, the
    // continuation's copy is the last one and dies on the worker.
    task.ContinueWith([kept = client](const Task&) { (void)kept->Info(); });
    probe.Attach(task);
    client.reset();
    ASSERT_TRUE(probe.WaitForCall());
    // The client goes away some time after the probe was called, with no event to wait for, so the
    // test polls for up to about ten seconds.
    for (int i = 0; i < 10000 && !watch.expired(); ++i) std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(watch.expired());
}

TEST_F(RemoteConfigClientTest, AnUnreadableStoreIsReportedAndStartsOver) {
    // Cut-off JSON, placed before the client is made, because the store is read when the client
    // starts.
    std::ofstream(folder_.path() / "remote-config.json") << "{ half a file";
    auto client = MakeClient();
    EXPECT_TRUE(log_->Contains(engine::LogLevel::Warning, "kept values ignored"));
    ExpectDefaults(*client);
    Probe probe;
    FetchAndWait(*client, probe);
    client->Activate();
    client.reset();
    // With no source, the 5 can only come from the folder, which shows that a broken store was
    // replaced by a usable one.
    auto next = MakeClient("");
    EXPECT_EQ(next->GetValue("Interstitial_startCount").LongValue(), 5);
}

TEST_F(RemoteConfigClientTest, ANumberBeyondTheDoubleRangeIsAnInvalidDocumentOrStore) {
    // In the fetched document: the fetch fails and the defaults stay.
    document_ = R"({"parameters": {"Banner_on": false, "Interstitial_startCount": 1e400}})";
    auto client = MakeClient();
    Probe probe;
    Task task = FetchAndWait(*client, probe, 0ms);
    EXPECT_EQ(FaultReason(task), FetchFailureReason::Error);
    EXPECT_NE(task.error().find("invalid document"), std::string::npos) << task.error();
    client->Activate();
    ExpectDefaults(*client);
    // Ends the first client before its store is overwritten below, so that it cannot write to the
    // file afterwards.
    client.reset();

    // In the kept copy: reported, moved aside, and the next run starts from the defaults.
    const auto store = folder_.path() / "remote-config.json";
    std::ofstream(store) << R"({"version": 1, "active": {"parameters": {}, "fetchTime": 1e400}})";
    client = MakeClient("");
    EXPECT_TRUE(log_->Contains(engine::LogLevel::Warning, "kept values ignored"));
    EXPECT_TRUE(log_->Contains(engine::LogLevel::Warning, "aside"));
    ExpectDefaults(*client);
    EXPECT_FALSE(std::filesystem::exists(store));
    // The name of the file moved aside is matched by its beginning only, and exactly one such file
    // must be there.
    int kept = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path()))
        kept += entry.path().filename().string().starts_with("remote-config.json.broken-") ? 1 : 0;
    EXPECT_EQ(kept, 1);
}

TEST_F(RemoteConfigClientTest, AThrottleEndMoreThanADayAwayIsDroppedAfterTheClockWasSetBack) {
    SetMode(Mode::Throttle);
    auto client = MakeClient();
    Probe first;
    FetchAndWait(*client, first, 0ms);
    ASSERT_EQ(client->Info().throttledEndTime, kStart.AddSeconds(120));
    client.reset();

    SetMode(Mode::Ok);
    // Seen from a year earlier, the kept throttle end lies 365 days and two minutes ahead. Obeying
    // it would block fetching for all that time, so it is dropped.
    engine::WallClock::Set(kStart.AddDays(-365));
    client = MakeClient();
    Probe second;
    Task task = FetchAndWait(*client, second, 0ms);
    EXPECT_TRUE(task.IsCompleted()) << task.error();
    // One hit is the throttled request and the other is this fetch, which really went out.
    EXPECT_EQ(hits(), 2);
    EXPECT_FALSE(client->Info().throttledEndTime.has_value());
}

TEST_F(RemoteConfigClientTest, FetchesAndActivationsAreTraced) {
    std::mutex linesMutex;
    std::vector<std::string> lines;
    engine::automation::Trace::SetWriter([&](const std::string& line) {
        // The fetch is traced from the worker and the activation from the test's thread, so the
        // list needs a lock.
        std::lock_guard lock(linesMutex);
        lines.push_back(line);
    });
    {
        auto client = MakeClient();
        Probe probe;
        FetchAndWait(*client, probe);
        client->Activate();
    }
    // The writer refers to local variables, so it must be removed before they go out of scope. The
    // client is already gone by now, which is why the lines can be read without the lock.
    engine::automation::Trace::SetWriter({});
    // Stops the test on any other count, since both lines are indexed below. The fetch was waited
    // for before Activate, so it comes first.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find(R"("ev":"remoteconfig.fetch")"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(R"("status":"success")"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(R"("thread":"worker")"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find(R"("ev":"remoteconfig.activate")"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find(R"("changed":true)"), std::string::npos) << lines[1];
}

}  // namespace
}  // namespace services::remoteconfig
