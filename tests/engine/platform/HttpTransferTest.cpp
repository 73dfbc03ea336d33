/*
 * Runs Transfer() against a local server and against ports that refuse, stay silent or send fixed
 * bytes. A test fills a TransferRequest, Transfer() blocks until the exchange is over, and the
 * outcome in the TransferResult tells an answer from a failure, a cancellation or a body over the
 * limit. Requests carry NoProxyList() so that a proxy set in the environment does not get between
 * the test and the loopback address. That list and the conversion of time-outs have tests of their
 * own.
 */
#include "engine/platform/HttpTransfer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "LocalHttpServer.h"
#include "LoopbackPorts.h"

namespace engine::http {
namespace {

class HttpTransferTest : public ::testing::Test {
  protected:
    testing_support::LocalHttpServer server_{[](httplib::Server& s) {
        s.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.status = 201;
            res.set_header("X-Seen", req.get_header_value("X-Test"));
            res.set_content(req.method + " " + req.body, "text/plain");
        });
        s.Get("/hop", [](const httplib::Request&, httplib::Response& res) {
            res.status = 302;
            // Marks the redirect's own answer, so that the test can tell whether its header lines
            // leak into the final result.
            res.set_header("X-Hop", "first");
            res.set_header("Location", "/end");
        });
        s.Get("/end", [](const httplib::Request&, httplib::Response& res) {
            // The blank and the tab around the value are there to be trimmed by the reader.
            res.set_header("X-End", " padded\t");
            res.set_content("the end", "text/plain");
        });
        s.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(4096, 'x'), "text/plain");
        });
    }};

    TransferRequest Request(const std::string& path) const {
        TransferRequest request;
        request.url = server_.Url(path);
        request.noProxy = NoProxyList();
        request.timeoutMs = 10'000;
        return request;
    }
};

TEST_F(HttpTransferTest, APostSendsItsBodyAndHeaderLinesAndReadsTheAnswer) {
    ASSERT_TRUE(server_.running());
    TransferRequest request = Request("/echo");
    request.method = Method::Post;
    request.body = "one\ntwo\n";
    // Going out, a header is one whole line; coming back, it is a pair of name and value.
    request.headers = {"X-Test: yes", "Content-Type: text/plain"};
    const TransferResult result = Transfer(request);
    ASSERT_EQ(result.outcome, TransferOutcome::Answered) << result.error;
    EXPECT_EQ(result.status, 201);
    EXPECT_EQ(result.body, "POST one\ntwo\n");
    EXPECT_EQ(result.errorKind, HttpErrorKind::None);
    bool seen = false;
    for (const auto& [name, value] : result.headers)
        seen = seen || (name == "X-Seen" && value == "yes");
    EXPECT_TRUE(seen);
}

TEST_F(HttpTransferTest, RedirectsAreTheAnswerUnlessTheyMayBeFollowed) {
    TransferRequest request = Request("/hop");
    const TransferResult stopped = Transfer(request);
    ASSERT_EQ(stopped.outcome, TransferOutcome::Answered) << stopped.error;
    EXPECT_EQ(stopped.status, 302);

    // The same request with up to five redirects allowed; one is enough, as /hop leads straight to
    // /end.
    request.maxRedirects = 5;
    const TransferResult followed = Transfer(request);
    ASSERT_EQ(followed.outcome, TransferOutcome::Answered) << followed.error;
    EXPECT_EQ(followed.status, 200);
    EXPECT_EQ(followed.body, "the end");
    // Only the last answer's header lines, values trimmed.
    bool hop = false, end = false;
    for (const auto& [name, value] : followed.headers) {
        hop = hop || name == "X-Hop";
        end = end || (name == "X-End" && value == "padded");
    }
    EXPECT_FALSE(hop);
    EXPECT_TRUE(end);
}

TEST_F(HttpTransferTest, TheBodyLimitEndsTheTransferAndAnUnkeptBodyHasNone) {
    TransferRequest request = Request("/big");
    request.maximumBodyBytes = 1000;
    EXPECT_EQ(Transfer(request).outcome, TransferOutcome::TooLarge);

    // The limit of 1000 still stands, but the 4096 bytes are not kept and do not count against it.
    request.keepBody = false;
    const TransferResult discarded = Transfer(request);
    ASSERT_EQ(discarded.outcome, TransferOutcome::Answered) << discarded.error;
    EXPECT_EQ(discarded.status, 200);
    EXPECT_EQ(discarded.body, "");
}

TEST_F(HttpTransferTest, ACancelledTransferEndsAsCancelled) {
    const testing_support::SilentPort silent;
    TransferRequest request;
    request.url = silent.site() + "/";
    request.noProxy = NoProxyList();
    std::atomic<int> asked{0};
    // Says no the first time and yes from then on, so the transfer has to keep asking while it
    // waits on the silent port.
    request.cancelled = [&] { return ++asked > 1; };
    const TransferResult result = Transfer(request);
    EXPECT_EQ(result.outcome, TransferOutcome::Cancelled);
    EXPECT_GE(asked.load(), 2);
}

TEST_F(HttpTransferTest, FailuresTellTheirKindAndCurlsText) {
    const testing_support::RefusedPort refused;
    TransferRequest request;
    request.url = refused.site() + "/";
    request.noProxy = NoProxyList();
    const TransferResult result = Transfer(request);
    EXPECT_EQ(result.outcome, TransferOutcome::Failed);
    EXPECT_EQ(result.errorKind, HttpErrorKind::Refused);
    // Leaves out the first letter to match the text with either a capital or a small c.
    EXPECT_NE(result.error.find("onnect"), std::string::npos) << result.error;

    request.url = "ftp://127.0.0.1/";
    const TransferResult scheme = Transfer(request);
    EXPECT_EQ(scheme.outcome, TransferOutcome::Failed);
    EXPECT_EQ(scheme.errorKind, HttpErrorKind::Other);
}

TEST(HttpNoProxy, LoopbackIsAlwaysDirectAndTheEnvironmentIsAdded) {
    const char* saved = std::getenv("no_proxy");
    // Copied before the first setenv(), which may invalidate the pointer from getenv().
    const std::string kept = saved != nullptr ? saved : "";
    constexpr const char* kLoopback = "localhost,127.0.0.1,127.0.0.0/8,::1";
    ::setenv("no_proxy", "intranet.example", 1);
    EXPECT_EQ(NoProxyList(), std::string(kLoopback) + ",intranet.example");
    ::setenv("no_proxy", "*", 1);
    EXPECT_EQ(NoProxyList(), "*") << "the library honours * only on its own";
    ::setenv("no_proxy", "", 1);
    // With no_proxy empty, a value in NO_PROXY may still be added, so the plain list is expected
    // only where that one is unset or empty too.
    const char* upper = std::getenv("NO_PROXY");
    if (upper == nullptr || *upper == '\0') {
        EXPECT_EQ(NoProxyList(), kLoopback);
    }
    // A variable that was not set must be unset again, not left behind as an empty one.
    if (saved != nullptr) {
        ::setenv("no_proxy", kept.c_str(), 1);
    } else {
        ::unsetenv("no_proxy");
    }
}

// The status is what the server's status line says, whatever the case of "HTTP/"; a line that
// is no status line fails the transfer instead of passing for an answer.
TEST(HttpStatusLine, TheServersOwnCodeOrAFailure) {
    // Four digits are rejected as a whole: reading only the start of 2000 would give 200 and pass
    // off a bad line as a success. Failed lines leave the status at 0.
    const struct {
        const char* answer;
        TransferOutcome outcome;
        int status;
    } cases[] = {
        {"HTTP/1.1 500 Internal Server Error\r\nContent-Length: 5\r\n\r\nerror",
         TransferOutcome::Answered, 500},
        {"http/1.1 500 Internal Server Error\r\nContent-Length: 5\r\n\r\nerror",
         TransferOutcome::Answered, 500},
        {"Http/1.0 503 Busy\r\nContent-Length: 4\r\n\r\nbusy", TransferOutcome::Answered, 503},
        {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", TransferOutcome::Answered, 200},
        {"HTTP/1.1 2000 OK\r\nContent-Length: 2\r\n\r\nok", TransferOutcome::Failed, 0},
        {"HTTP/x 200 OK\r\nContent-Length: 2\r\n\r\nok", TransferOutcome::Failed, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        const testing_support::CannedPort port(c.answer);
        ASSERT_TRUE(port.ok());
        TransferRequest request;
        request.url = port.site() + "/";
        request.noProxy = NoProxyList();
        request.timeoutMs = 10'000;
        const TransferResult result = Transfer(request);
        EXPECT_EQ(result.outcome, c.outcome) << result.error;
        EXPECT_EQ(result.status, c.status);
    }
}

// Fractions round up: 0.0015 s is 1.5 ms and becomes 2, and 0.0001 s becomes 1 rather than 0.
// Zero, negative values and NaN give 0. The upper end is 24 * 3600 * 1000 = 86400000 ms, which
// infinity gets too.
TEST(HttpTimeout, SecondsBecomeWholeMillisecondsWithinADay) {
    const struct {
        double seconds;
        std::int64_t ms;
    } cases[] = {{0, 0},
                 {-1, 0},
                 {std::nan(""), 0},
                 {0.0001, 1},
                 {2.5, 2500},
                 {0.0015, 2},
                 {1e300, 86'400'000},
                 {std::numeric_limits<double>::infinity(), 86'400'000}};
    for (const auto& c : cases) EXPECT_EQ(TimeoutMs(c.seconds), c.ms) << c.seconds;
}

}  // namespace
}  // namespace engine::http
