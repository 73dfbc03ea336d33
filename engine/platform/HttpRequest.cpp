// [SECTION] Shared state and the worker registry
// [SECTION] The transfer (worker thread)
// [SECTION] Publishing (main thread)
// [SECTION] HttpRequest
#include "engine/platform/HttpRequest.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "engine/core/Assert.h"
#include "engine/core/CatchAll.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// [SECTION] Shared state and the worker registry
// ---------------------------------------------------------------------------------------------

struct HttpRequest::State {
    std::uint64_t id = 0;
    std::string url;
    double timeoutSeconds = 0;
    std::string noProxy;  // read on the main thread: the environment is not for workers
    std::atomic<bool> abandoned{false};
    // Held while the worker runs, so that a run on the manual clock can wait for the result.
    MainThread::BackgroundWork work;

    // Main thread only, written when the result is published.
    bool done = false;
    bool networkError = false;
    HttpErrorKind errorKind = HttpErrorKind::None;
    std::string error;
    int responseCode = 0;
    std::string body;
};

// The handles share one Owner; its end is the end of the last handle.
struct HttpRequest::Owner {
    std::shared_ptr<State> state;
    explicit Owner(std::shared_ptr<State> s) : state(std::move(s)) {}
    ~Owner() { state->abandoned.store(true); }
    Owner(const Owner&) = delete;
    Owner& operator=(const Owner&) = delete;
};

namespace {

using State = HttpRequest::State;

// A body larger than this ends the transfer: nothing the engine fetches comes near it, and an
// endless answer must not eat the memory.
constexpr std::size_t kMaximumBodyBytes = 64u << 20;
// How long process exit waits for cancelled transfers to stop. curl looks at the cancel flag at
// least once a second while it waits on the network.
constexpr auto kExitWait = std::chrono::milliseconds(2500);

// Workers count themselves here. The registry is shared with every worker, so it outlives the
// static that points at it; `exiting` tells late workers not to post into a queue that the exit
// is about to tear down.
struct Workers {
    std::mutex mutex;
    std::condition_variable idle;
    int running = 0;
    bool exiting = false;
    std::atomic<bool> cancelAll{false};
};

std::shared_ptr<Workers>& WorkersPointer() {
    static std::shared_ptr<Workers> workers = std::make_shared<Workers>();
    return workers;
}

void StopWorkersAtExit() {
    Workers& workers = *WorkersPointer();
    std::unique_lock lock(workers.mutex);
    workers.exiting = true;
    workers.cancelAll.store(true);
    workers.idle.wait_for(lock, kExitWait, [&] { return workers.running == 0; });
}

// Once per process: the HTTP library, then the exit handler. The main-thread queue, the registry
// and the library's own exit handlers come first, so that the exit handler, registered after
// them, runs before they are torn down (a transfer cancelled at exit still uses the library).
// A library that cannot be opened is each request's error (http::Transfer says why).
void InitialiseOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        (void)http::Open();
        (void)MainThread::pendingCount();
        (void)WorkersPointer();
        std::atexit(StopWorkersAtExit);
    });
}

struct Result {
    bool networkError = false;
    HttpErrorKind errorKind = HttpErrorKind::None;
    std::string error;
    int responseCode = 0;
    std::string body;
};

Result NetworkError(HttpErrorKind kind, std::string text) {
    Result result;
    result.networkError = true;
    result.errorKind = kind;
    result.error = std::move(text);
    return result;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] The transfer (worker thread)
// ---------------------------------------------------------------------------------------------

Result Perform(const State& state, const Workers& workers) {
    http::TransferRequest request;
    request.url = state.url;
    request.noProxy = state.noProxy;
    request.maximumBodyBytes = kMaximumBodyBytes;
    request.cancelled = [&] { return state.abandoned.load() || workers.cancelAll.load(); };
    request.timeoutMs = http::TimeoutMs(state.timeoutSeconds);

    http::TransferResult transfer = http::Transfer(request);
    Result result;
    switch (transfer.outcome) {
        case http::TransferOutcome::Answered:
            result.responseCode = transfer.status;
            result.body = std::move(transfer.body);
            break;
        case http::TransferOutcome::Cancelled:
            result = NetworkError(HttpErrorKind::Other, state.abandoned.load()
                                                            ? "request abandoned"
                                                            : "request cancelled at exit");
            break;
        case http::TransferOutcome::TooLarge:
            result = NetworkError(
                HttpErrorKind::Other,
                "the answer is larger than " + std::to_string(kMaximumBodyBytes >> 20) + " MiB");
            break;
        case http::TransferOutcome::Failed:
            result = NetworkError(transfer.errorKind, std::move(transfer.error));
            break;
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Publishing (main thread)
// ---------------------------------------------------------------------------------------------

HttpRequest::Observer& TheObserver() {
    static HttpRequest::Observer observer;
    return observer;
}

void Notify(const HttpRequest::Event& event) {
    // A copy: the observer may replace itself.
    if (auto observer = TheObserver()) observer(event);
}

void Publish(State& state, Result result) {
    state.done = true;
    state.networkError = result.networkError;
    state.errorKind = result.errorKind;
    state.error = std::move(result.error);
    state.responseCode = result.responseCode;
    state.body = std::move(result.body);

    HttpRequest::Event event;
    event.kind = HttpRequest::Event::Kind::Finished;
    event.id = state.id;
    event.url = state.url;
    event.networkError = state.networkError;
    event.errorKind = state.errorKind;
    event.error = state.error;
    event.responseCode = state.responseCode;
    event.body = state.body;
    Notify(event);
}

void PostResult(const std::shared_ptr<State>& state, Result result) {
    // Posting copies into the main-thread queue; nothing it throws leaves the worker.
    if (const auto caught = CatchAll([&] {
            MainThread::Post([state, result = std::move(result)]() mutable {
                Publish(*state, std::move(result));
            });
        }))
        Log::Error(caught->Describe("HttpRequest: the result could not be handed over"));
}

void RunWorker(const std::shared_ptr<State>& state, const std::shared_ptr<Workers>& workers) {
    // Nothing leaves the worker: a transfer that fails in any way is the request's error.
    Result result;
    if (const auto caught = CatchAll([&] { result = Perform(*state, *workers); }))
        result = NetworkError(HttpErrorKind::Other, caught->Describe("the request failed"));
    {
        std::lock_guard lock(workers->mutex);
        if (!workers->exiting) PostResult(state, std::move(result));
        --workers->running;
    }
    state->work.Done();
    workers->idle.notify_all();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] HttpRequest
// ---------------------------------------------------------------------------------------------

HttpRequest HttpRequest::Get(std::string url, double timeoutSeconds) {
    InitialiseOnce();
    static std::uint64_t nextId = 0;

    auto state = std::make_shared<State>();
    state->id = ++nextId;
    state->url = std::move(url);
    state->timeoutSeconds = timeoutSeconds;
    state->noProxy = http::NoProxyList();

    HttpRequest request;
    request.owner_ = std::make_shared<Owner>(state);

    Event sent;
    sent.kind = Event::Kind::Sent;
    sent.id = state->id;
    sent.url = state->url;
    Notify(sent);

    std::shared_ptr<Workers> workers = WorkersPointer();
    {
        std::lock_guard lock(workers->mutex);
        ++workers->running;
    }
    try {
        std::thread(RunWorker, state, workers).detach();
    } catch (const std::system_error& e) {
        {
            std::lock_guard lock(workers->mutex);
            --workers->running;
        }
        PostResult(state, NetworkError(HttpErrorKind::Other,
                                       std::string("could not start a worker: ") + e.what()));
        state->work.Done();
    }
    return request;
}

void HttpRequest::SetObserver(Observer observer) {
    TheObserver() = std::move(observer);
}

int HttpRequest::runningCount() {
    Workers& workers = *WorkersPointer();
    std::lock_guard lock(workers.mutex);
    return workers.running;
}

const HttpRequest::State& HttpRequest::checked() const {
    ENGINE_ASSERT(owner_, "HttpRequest used without a request: make it with HttpRequest::Get");
    return *owner_->state;
}

bool HttpRequest::IsDone() const {
    return checked().done;
}
std::uint64_t HttpRequest::id() const {
    return checked().id;
}
const std::string& HttpRequest::url() const {
    return checked().url;
}
double HttpRequest::timeoutSeconds() const {
    return checked().timeoutSeconds;
}
bool HttpRequest::isNetworkError() const {
    return checked().networkError;
}
bool HttpRequest::isHttpError() const {
    const State& s = checked();
    return s.done && !s.networkError && s.responseCode >= 400;
}
HttpErrorKind HttpRequest::errorKind() const {
    return checked().errorKind;
}
const std::string& HttpRequest::error() const {
    return checked().error;
}
int HttpRequest::responseCode() const {
    return checked().responseCode;
}
const std::string& HttpRequest::body() const {
    return checked().body;
}

}  // namespace engine
