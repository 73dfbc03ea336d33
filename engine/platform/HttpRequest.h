// HttpRequest: an HTTP GET with a time-out, whose result reaches the frame loop.
//
//     engine::HttpRequest request = engine::HttpRequest::Get(address, 10);
//     co_await request;                       // in a routine: resumes once it is done
//     if (request.isNetworkError()) Log::Info(request.error());
//     else Log::Info(std::to_string(request.responseCode()) + " " + request.body());
//
// How it runs: Get starts the transfer at once on a worker thread of its own (http::Transfer,
// one thread per request; requests are rare, and a worker keeps a stalled frame from
// stalling the transfer). The worker never touches what the main thread reads: it hands the
// finished result over with MainThread::Post, so a request turns done in the main-thread phase
// of a frame (step 3), never in the middle of one, and a routine waiting on it resumes in the
// routine phase of that same frame. Without frames, nothing is ever published. The transfer
// counts as the main thread's background work while it runs (MainThread::BackgroundWork), so a
// run on the manual clock that awaits such work gets a quick answer in the frame after the
// request, whatever the machine's speed, and a stalled one holds its frames back only by the
// wait's limit.
//
// What a request does: GET only, no body, no extra headers. Redirects are not followed: a 3xx
// answer is the result, with its status code (it is the server's answer; following it would
// hide where the result came from). Only http:// and https:// addresses are fetched; any other
// scheme ends as a network error, and so does a body larger than 64 MiB. The system proxy settings
// (http_proxy, no_proxy, ...) hold, except that loopback addresses are always reached directly.
// `timeoutSeconds` bounds the whole transfer, connection included; 0 or less means no time-out.
//
// Result, once IsDone(): either a network error (isNetworkError(), error() with curl's text,
// errorKind() telling refused / time-out / name not found / other), or an answer from the
// server (responseCode() and body(); an HTTP error status such as 404 is an answer, not a
// network error; isHttpError() tells 4xx and 5xx). Before IsDone() the result reads as empty.
//
// Ownership: HttpRequest is a cheap copyable handle; copies share one request. When the last
// handle goes while the transfer runs, the transfer is cancelled (nobody can read its result);
// the observer still sees its end, as the network error "request abandoned". At process exit,
// transfers in flight are cancelled and waited for (briefly, bounded); a worker that does not
// stop in time is left to the exit and touches nothing of the engine's that is being torn down.
//
// Observer: one optional hook (for the trace) sees every request sent and every result
// published, on the main thread, in the order they happen.
//
// Threading: Get, the accessors and SetObserver on the main thread only. Misuse: reading an
// empty (default-constructed) handle asserts.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/platform/HttpTransfer.h"  // HttpErrorKind

namespace engine {

class HttpRequest {
  public:
    struct Event {
        enum class Kind { Sent, Finished };
        Kind kind = Kind::Sent;
        std::uint64_t id = 0;  // the request's id(), pairs Sent with Finished
        std::string url;
        // Finished only:
        bool networkError = false;
        HttpErrorKind errorKind = HttpErrorKind::None;
        std::string error;
        int responseCode = 0;
        std::string body;
    };
    using Observer = std::function<void(const Event&)>;

    // An empty handle: refers to no request. Only valid() and assignment may be used.
    HttpRequest() = default;

    // Starts the GET at once and returns its handle.
    // Discarding the handle cancels the request (see Ownership).
    [[nodiscard]] static HttpRequest Get(std::string url, double timeoutSeconds);

    // Replaces the observer; an empty one removes it.
    static void SetObserver(Observer observer);

    bool valid() const { return static_cast<bool>(owner_); }
    bool IsDone() const;

    std::uint64_t id() const;
    const std::string& url() const;
    double timeoutSeconds() const;

    bool isNetworkError() const;
    // True for an answer with a status of 400 or more.
    bool isHttpError() const;
    HttpErrorKind errorKind() const;
    // curl's description of a network error; empty otherwise.
    const std::string& error() const;
    // The status code of the answer; 0 while not done and for a network error.
    int responseCode() const;
    // The body of the answer as received (bytes, no decoding besides transfer encodings).
    const std::string& body() const;

    // The number of transfers whose worker is still running (any thread).
    static int runningCount();

    struct State;
    struct Owner;

  private:
    const State& checked() const;

    std::shared_ptr<Owner> owner_;
};

}  // namespace engine
