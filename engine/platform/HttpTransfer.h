// HttpTransfer: one HTTP transfer, run to its end on the calling thread. Every HTTP client of
// the engine and the services goes through it (HttpRequest, the remote-configuration fetch, the
// analytics upload).
//
//     engine::http::TransferRequest request;
//     request.url = address;
//     request.headers = {"Accept: application/json"};
//     request.timeoutMs = 10'000;
//     request.noProxy = engine::http::NoProxyList();   // read where the environment may be read
//     const engine::http::TransferResult result = engine::http::Transfer(request);
//     if (result.outcome == engine::http::TransferOutcome::Answered) Use(result.status,
//     result.body);
//
// The library: libcurl is opened (dlopen) and set up at the first transfer of the process (or
// at Open), not before, so a run that never asks for anything over HTTP never maps curl and its
// TLS stack. If it cannot be opened, every transfer fails with that reason (outcome Failed,
// kind Other).
//
// What a transfer does: GET or POST (the body sent as it is), the extra header lines as given.
// Only http:// and https:// are fetched (also when following a redirect). Redirects are followed
// up to `maxRedirects` (0: a 3xx is the answer). The system proxy settings hold, except for the
// hosts in `noProxy`. `timeoutMs` bounds the whole transfer, connection included (0: none).
// `cancelled`, when set, is asked at least once a second while the transfer runs; true ends it
// (outcome Cancelled). It must not throw.
//
// The result: Answered (status, the body unless `keepBody` is false, the header lines of the
// last answer), or Failed (errorKind and error: curl's text and its detail), Cancelled, or
// TooLarge (the body passed `maximumBodyBytes`). An HTTP error status is an answer. The status
// is the one the server's last status line states, whatever the case of its "HTTP/"; an answer
// whose status line is not "HTTP/<version> <three digits>" is Failed. A library that cannot
// be held to http and https fails every transfer. A host name still being looked up does not
// hold a time-out or a cancel back.
//
// Threading: any thread; transfers on several threads at once are fine. Nothing thrown
// escapes the library's callbacks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

enum class HttpErrorKind {
    None,          // not a network error (or not done yet)
    Refused,       // no connection could be made: nothing listens there, or it is unreachable
    Timeout,       // the time-out passed before the transfer ended
    NameNotFound,  // the host name (or the proxy's) could not be resolved
    Other,         // anything else: bad address, unsupported scheme, TLS, cancelled, ...
};

std::string_view ToString(HttpErrorKind kind);

namespace http {

enum class Method { Get, Post };

struct TransferRequest {
    Method method = Method::Get;
    std::string url;
    std::vector<std::string> headers;  // whole lines: "Name: value"
    std::string body;                  // sent with Post
    std::int64_t timeoutMs = 0;        // 0 or less: no time-out
    std::string noProxy;               // hosts reached directly (curl's no-proxy list)
    long maxRedirects = 0;
    bool keepBody = true;
    std::size_t maximumBodyBytes = std::size_t(64) << 20;
    std::function<bool()> cancelled;
};

enum class TransferOutcome { Answered, Failed, Cancelled, TooLarge };

struct TransferResult {
    TransferOutcome outcome = TransferOutcome::Failed;
    int status = 0;
    std::string body;
    // Name and value (trimmed) of each header line of the last answer, in order.
    std::vector<std::pair<std::string, std::string>> headers;
    HttpErrorKind errorKind = HttpErrorKind::None;  // Failed only
    std::string error;                              // Failed only
};

// Runs the transfer to its end (see the top of this file).
TransferResult Transfer(const TransferRequest& request);

// Opens and sets up the library now if it is not yet (Transfer does it by itself). For a
// caller that registers an exit handler which waits for transfers: the library's own exit
// handlers (OpenSSL's clean-up) are registered as it is set up, and must run after that one,
// so it has to be set up first. Empty when the library can be used, else why not.
std::string Open();

// The hosts every client reaches without a proxy: loopback (every 127.x.y.z address, localhost,
// ::1), then the environment's no_proxy (or NO_PROXY) when set; "*" there stays "*" (no proxy
// for any host). Reads the environment: call it where that is safe (main thread, or before
// worker threads start).
std::string NoProxyList();

// A time-out in seconds as TransferRequest::timeoutMs: rounded up to whole milliseconds, at
// least 1 and at most a day; 0 (none) for zero, a negative time or not a number.
std::int64_t TimeoutMs(double seconds);

}  // namespace http
}  // namespace engine
