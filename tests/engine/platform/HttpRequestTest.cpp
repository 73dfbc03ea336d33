/*
 * Drives HttpRequest against a small local server and checks what a game would see from frame to
 * frame. Transfers run on worker threads, but a result shows on the handle only after a frame has
 * been stepped, so the tests alternate Step() with short sleeps until IsDone() turns true. The
 * fixture starts the server for each test and afterwards frees a held handler, stops the server
 * and steps until no worker is left. Cancellation and process exit are covered as well as plain
 * answers and errors.
 */
#include "engine/platform/HttpRequest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "EngineFixture.h"
#include "LocalHttpServer.h"
#include "LoopbackPorts.h"
#include "engine/core/Assert.h"
#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

namespace engine {
namespace {

// Awaits a request in a routine and notes, at the moment it resumes, whether the request was done
// and which frame it was, so that the test can compare both with what it sees from outside.
class Waiter : public Component {
  public:
    HttpRequest request;
    bool resumed = false;
    bool doneWhenResumed = false;
    long long resumedFrame = -1;

    Routine Wait() {
        co_await request;
        resumed = true;
        doneWhenResumed = request.IsDone();
        resumedFrame = Time::frameCount();
    }
};

class HttpRequestTest : public testing_support::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        server_.emplace([this](httplib::Server& s) {
            s.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
                res.set_content("hello body", "text/plain");
            });
            s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
                res.status = 404;
                res.set_content("not here", "text/plain");
            });
            s.Get("/moved", [](const httplib::Request&, httplib::Response& res) {
                res.status = 302;
                res.set_header("Location", "/hello");
            });
            s.Get("/query", [](const httplib::Request& req, httplib::Response& res) {
                res.set_content(req.target, "text/plain");
            });
            // Holds the answer until the test lets it go (or a few seconds pass), so that a client
            // time-out ends the transfer first.
            s.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
                // The predicate is checked before the first wait as well, so a request that comes
                // in after the release is answered at once.
                std::unique_lock lock(slowMutex_);
                slowReleased_.wait_for(lock, std::chrono::seconds(5), [this] { return release_; });
                res.set_content("late", "text/plain");
            });
        });
        ASSERT_TRUE(server_->running());
    }

    void TearDown() override {
        {
            // Set under the mutex: otherwise the handler could find the flag false and miss the
            // notification before it starts to wait.
            std::lock_guard lock(slowMutex_);
            release_ = true;
        }
        slowReleased_.notify_all();
        server_.reset();
        // Nothing of this test may still run into the next one.
        for (int i = 0; i < 5000 && HttpRequest::runningCount() > 0; ++i) {
            Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The loop gives up after 5000 passes of at least a millisecond each, so a worker that
        // never ends fails here instead of hanging the run.
        EXPECT_EQ(HttpRequest::runningCount(), 0);
        // The count can drop to zero before a result is published; one more frame delivers what
        // the last worker left.
        Step();
        HttpRequest::SetObserver({});
        EngineTest::TearDown();
    }

    std::string Url(const std::string& path) const { return server_->Url(path); }

    // Steps frames until the request is done; the worker gets a moment between frames. Bounded.
    bool StepUntilDone(const HttpRequest& request, int maximumFrames = 20000) {
        // Each pass without a result sleeps at least a millisecond, so the default of 20000 frames
        // allows 20 seconds or more, well beyond a 5-second time-out.
        for (int i = 0; i < maximumFrames; ++i) {
            Step();
            if (request.IsDone()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    std::mutex slowMutex_;
    std::condition_variable slowReleased_;
    bool release_ = false;
    // Last: stopped before what its handlers use goes.
    std::optional<testing_support::LocalHttpServer> server_;
};

TEST_F(HttpRequestTest, AnAnswerWithItsBody) {
    HttpRequest request = HttpRequest::Get(Url("/hello"), 5);
    // False even if the worker has already finished: no frame has run since Get() to publish the
    // result.
    EXPECT_FALSE(request.IsDone());
    EXPECT_EQ(request.url(), Url("/hello"));
    ASSERT_TRUE(StepUntilDone(request));
    EXPECT_FALSE(request.isNetworkError());
    EXPECT_FALSE(request.isHttpError());
    EXPECT_EQ(request.errorKind(), HttpErrorKind::None);
    EXPECT_EQ(request.error(), "");
    EXPECT_EQ(request.responseCode(), 200);
    EXPECT_EQ(request.body(), "hello body");
}

TEST_F(HttpRequestTest, TheResultIsPublishedOnlyByAFrame) {
    HttpRequest request = HttpRequest::Get(Url("/hello"), 5);
    // The worker finishes without any frame running: nothing may show yet.
    for (int i = 0; i < 5000 && HttpRequest::runningCount() > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(HttpRequest::runningCount(), 0);
    EXPECT_FALSE(request.IsDone());
    EXPECT_EQ(request.responseCode(), 0);
    EXPECT_EQ(request.body(), "");
    Step();
    EXPECT_TRUE(request.IsDone());
    EXPECT_EQ(request.responseCode(), 200);
}

// isNetworkError() tells that no answer came, while isHttpError() judges the status of one that
// did: here 404 sets it, 302 and 200 do not.
TEST_F(HttpRequestTest, ServerAnswersAreNotNetworkErrors) {
    struct Case {
        const char* path;
        int code;
        const char* body;
        bool httpError;
    };
    const Case cases[] = {
        {"/missing", 404, "not here", true},
        // Redirects are not followed: the 302 itself is the result.
        {"/moved", 302, "", false},
        // The address goes out as given, query included.
        {"/query?A&B&12", 200, "/query?A&B&12", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        HttpRequest request = HttpRequest::Get(Url(c.path), 5);
        ASSERT_TRUE(StepUntilDone(request));
        EXPECT_FALSE(request.isNetworkError());
        EXPECT_EQ(request.responseCode(), c.code);
        EXPECT_EQ(request.body(), c.body);
        EXPECT_EQ(request.isHttpError(), c.httpError);
    }
}

// The handler holds its answer for up to five seconds, so the 0.3-second limit runs out first;
// nothing of the "late" answer may reach the code or the body.
TEST_F(HttpRequestTest, ATimeOutIsANetworkError) {
    HttpRequest request = HttpRequest::Get(Url("/slow"), 0.3);
    ASSERT_TRUE(StepUntilDone(request));
    EXPECT_TRUE(request.isNetworkError());
    EXPECT_EQ(request.errorKind(), HttpErrorKind::Timeout);
    EXPECT_NE(request.error(), "");
    EXPECT_EQ(request.responseCode(), 0);
    EXPECT_EQ(request.body(), "");
}

TEST_F(HttpRequestTest, NetworkErrorsTellTheirKind) {
    const testing_support::RefusedPort closed;
    const std::string refused = closed.site() + "/";
    struct Case {
        std::string url;
        HttpErrorKind kind;
    };
    // Addresses that cannot be fetched at all, such as a file URL or plain text, fail like the
    // others: Get() still returns a handle, and the error appears once frames are stepped.
    const Case cases[] = {
        {refused, HttpErrorKind::Refused},
        // Reserved never to resolve; a slow resolver still answers well within the time-out.
        {"http://no-such-host.invalid/", HttpErrorKind::NameNotFound},
        {"file:///etc/hostname", HttpErrorKind::Other},
        {"not an address", HttpErrorKind::Other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        HttpRequest request = HttpRequest::Get(c.url, 30);
        // The time-out is 30 seconds here, so the frame limit is doubled: 40000 passes last at
        // least 40 seconds and let the request end by itself.
        ASSERT_TRUE(StepUntilDone(request, 40000));
        EXPECT_TRUE(request.isNetworkError());
        EXPECT_EQ(request.errorKind(), c.kind) << request.error();
        EXPECT_NE(request.error(), "");
        EXPECT_EQ(request.responseCode(), 0);
    }
}

TEST_F(HttpRequestTest, ARoutineResumesInTheFrameTheRequestIsDone) {
    SceneObject& object = SceneObject::Create("waiter");
    auto& waiter = object.AddComponent<Waiter>();
    waiter.request = HttpRequest::Get(Url("/hello"), 5);
    waiter.StartRoutine(waiter.Wait());
    EXPECT_FALSE(waiter.resumed);
    long long doneFrame = -1;
    for (int i = 0; i < 20000 && doneFrame < 0; ++i) {
        Step();
        // Catches both ways of being off by a frame: a routine resumed too early is seen in the
        // other branch, one resumed late is still unresumed after the loop. If the request is done
        // in frame 12, resumedFrame must be 12.
        if (waiter.request.IsDone())
            doneFrame = Time::frameCount();
        else {
            EXPECT_FALSE(waiter.resumed);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ASSERT_GE(doneFrame, 0);
    EXPECT_TRUE(waiter.resumed);
    EXPECT_TRUE(waiter.doneWhenResumed);
    EXPECT_EQ(waiter.resumedFrame, doneFrame);
}

TEST_F(HttpRequestTest, CopiesShareOneRequest) {
    HttpRequest first = HttpRequest::Get(Url("/hello"), 5);
    HttpRequest second = first;
    EXPECT_EQ(first.id(), second.id());
    ASSERT_TRUE(StepUntilDone(first));
    EXPECT_TRUE(second.IsDone());
    EXPECT_EQ(second.body(), "hello body");
}

TEST_F(HttpRequestTest, TheObserverSeesSentThenFinished) {
    std::vector<HttpRequest::Event> events;
    HttpRequest::SetObserver([&](const HttpRequest::Event& e) { events.push_back(e); });
    HttpRequest request = HttpRequest::Get(Url("/missing"), 5);
    // No frame has run yet, so Sent is reported from within Get() itself.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, HttpRequest::Event::Kind::Sent);
    EXPECT_EQ(events[0].url, Url("/missing"));
    EXPECT_EQ(events[0].id, request.id());
    ASSERT_TRUE(StepUntilDone(request));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].kind, HttpRequest::Event::Kind::Finished);
    EXPECT_EQ(events[1].id, request.id());
    EXPECT_FALSE(events[1].networkError);
    EXPECT_EQ(events[1].responseCode, 404);
    EXPECT_EQ(events[1].body, "not here");
}

TEST_F(HttpRequestTest, DroppingTheLastHandleCancelsTheTransfer) {
    std::vector<HttpRequest::Event> events;
    HttpRequest::SetObserver([&](const HttpRequest::Event& e) { events.push_back(e); });
    // No time-out: only the cancellation can end it before the server lets go.
    (void)HttpRequest::Get(Url("/slow"), 0);
    for (int i = 0; i < 20000 && events.size() < 2; ++i) {
        Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(events.size(), 2u);
    // Had the transfer run on, the server's own release after five seconds would make the second
    // event an ordinary answer, and these checks would fail.
    EXPECT_TRUE(events[1].networkError);
    EXPECT_EQ(events[1].error, "request abandoned");
}

TEST_F(HttpRequestTest, AnEmptyHandleIsAMistake) {
    ThrowOnAssert throwing;
    HttpRequest request;
    EXPECT_FALSE(request.valid());
    EXPECT_THROW((void)request.IsDone(), AssertionError);
}

// A child process exits while its request waits on a server that never answers: the exit
// cancels the transfer and waits for its worker. A check that runs after the engine's exit
// handler tells the parent whether the worker had stopped by then.
TEST(HttpRequestExitTest, ExitWithARequestInFlightStopsItsWorker) {
    // Runs the child by starting the test program anew instead of only forking a process that may
    // already have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // std::exit() does not destroy the locals of the block, so the request's handle is still held
    // and the cancellation has to come from the exit handler. The check reports through
    // std::_Exit(): 7 when no worker is left, 1 otherwise.
    EXPECT_EXIT(
        {
            // Handlers run in reverse order of registration: the registry first, then this
            // check, then (inside Get) the engine's handler, which therefore runs before it.
            (void)HttpRequest::runningCount();
            std::atexit([] { std::_Exit(HttpRequest::runningCount() == 0 ? 7 : 1); });
            const testing_support::SilentPort silent;
            HttpRequest request = HttpRequest::Get(silent.site() + "/", 0);
            std::exit(HttpRequest::runningCount() == 1 ? 0 : 2);
        },
        ::testing::ExitedWithCode(7), "");
}

}  // namespace
}  // namespace engine
