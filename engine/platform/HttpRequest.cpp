// [SECTION] Shared state and the worker registry
// [SECTION] The transfer (worker thread)
// [SECTION] Publishing (main thread)
// [SECTION] HttpRequest
#include "engine/platform/HttpRequest.h"

#include <curl/curl.h>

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

// Once per process: curl's global set-up (not thread-safe, so it is done before any worker),
// then the exit handler. The main-thread queue and the registry are made first, so that the
// exit handler, registered after them, runs before they are destroyed.
void InitialiseOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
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

struct Transfer {
    const State& state;
    const Workers& workers;
    std::string body;
    bool tooLarge = false;
};

std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    if (transfer.body.size() + bytes > kMaximumBodyBytes) {
        transfer.tooLarge = true;
        return 0;  // ends the transfer with a write error
    }
    // Nothing may unwind through curl's C frames: a failed append ends the transfer instead.
    try {
        transfer.body.append(data, bytes);
    } catch (...) {
        return 0;
    }
    return bytes;
}

int CheckCancel(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto& transfer = *static_cast<const Transfer*>(user);
    return transfer.state.abandoned.load() || transfer.workers.cancelAll.load() ? 1 : 0;
}

HttpErrorKind KindOf(CURLcode code) {
    switch (code) {
        case CURLE_COULDNT_CONNECT:
            return HttpErrorKind::Refused;
        case CURLE_OPERATION_TIMEDOUT:
            return HttpErrorKind::Timeout;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return HttpErrorKind::NameNotFound;
        default:
            return HttpErrorKind::Other;
    }
}

Result Perform(const State& state, const Workers& workers) {
    CURL* curl = curl_easy_init();
    if (curl == nullptr) return NetworkError(HttpErrorKind::Other, "could not start a transfer");

    Transfer transfer{state, workers, {}, false};
    char detail[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, state.url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Signals are the process's, not a library's, and cannot be used from several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, detail);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, CheckCancel);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROXY, state.noProxy.c_str());
    if (state.timeoutSeconds > 0) {
        const double ms = std::ceil(state.timeoutSeconds * 1000.0);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max(1.0, ms)));
    }

    const CURLcode code = curl_easy_perform(curl);
    Result result;
    if (code == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        result.responseCode = static_cast<int>(status);
        result.body = std::move(transfer.body);
    } else if (code == CURLE_ABORTED_BY_CALLBACK) {
        result = NetworkError(HttpErrorKind::Other, state.abandoned.load()
                                                        ? "request abandoned"
                                                        : "request cancelled at exit");
    } else if (transfer.tooLarge) {
        result = NetworkError(
            HttpErrorKind::Other,
            "the answer is larger than " + std::to_string(kMaximumBodyBytes >> 20) + " MiB");
    } else {
        std::string text = curl_easy_strerror(code);
        if (detail[0] != '\0') text += std::string(": ") + detail;
        result = NetworkError(KindOf(code), std::move(text));
    }
    curl_easy_cleanup(curl);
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
    MainThread::Post(
        [state, result = std::move(result)]() mutable { Publish(*state, std::move(result)); });
}

void RunWorker(const std::shared_ptr<State>& state, const std::shared_ptr<Workers>& workers) {
    // Nothing leaves the worker: a transfer that fails in any way is the request's error.
    Result result;
    try {
        result = Perform(*state, *workers);
    } catch (const std::exception& e) {
        result = NetworkError(HttpErrorKind::Other, std::string("the request failed: ") + e.what());
    } catch (...) {
        result = NetworkError(HttpErrorKind::Other, "the request failed");
    }
    {
        std::lock_guard lock(workers->mutex);
        if (!workers->exiting) PostResult(state, std::move(result));
        --workers->running;
    }
    state->work.Done();
    workers->idle.notify_all();
}

std::string NoProxyList() {
    std::string list = "localhost,127.0.0.1,::1";
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
        if (const char* value = std::getenv(name); value != nullptr && *value != '\0') {
            list += ',';
            list += value;
            break;
        }
    }
    return list;
}

}  // namespace

std::string_view ToString(HttpErrorKind kind) {
    switch (kind) {
        case HttpErrorKind::None:
            return "none";
        case HttpErrorKind::Refused:
            return "refused";
        case HttpErrorKind::Timeout:
            return "timeout";
        case HttpErrorKind::NameNotFound:
            return "name not found";
        case HttpErrorKind::Other:
            return "other";
    }
    return "other";
}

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
    state->noProxy = NoProxyList();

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
