// [SECTION] Shared state and the worker
// [SECTION] Reading the source (worker thread)
// [SECTION] The fetch (worker thread)
// [SECTION] RemoteConfigClient
#include "services/remoteconfig/RemoteConfigClient.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <utility>

#include "engine/core/CatchAll.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/WallClock.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/HttpTransfer.h"
#include "engine/trace/Trace.h"
#include "services/remoteconfig/ConfigStore.h"

namespace services::remoteconfig {

// ---------------------------------------------------------------------------------------------
// [SECTION] Shared state and the worker
// ---------------------------------------------------------------------------------------------

namespace {

// 1,048,576 bytes, applied to file reads and HTTP bodies alike. The error messages spell the
// figure out as 1 MiB, so they have to change with it.
constexpr std::size_t kMaximumDocumentBytes = 1u << 20;
// Stands in when the settings carry a fetch timeout of zero or less.
constexpr int64_t kDefaultTimeoutMs = 30'000;
constexpr int64_t kDefaultThrottleSeconds = 5 * 60;
// Serves twice: it caps a server's Retry-After, and RunFetchSteps drops a stored throttle end that
// lies further away than this. Both uses must share one value, or a throttle that was just granted
// could be discarded by the next fetch.
constexpr int64_t kMaximumThrottleSeconds = 24 * 60 * 60;

// One piece of work for the worker. Exactly one of the two functions is called for each job: `run`
// in normal operation, `cancel` once the client is stopping, so a task handed out for the job is
// not left waiting.
struct Job {
    std::function<void()> run;
    std::function<void()> cancel;
};

}  // namespace

struct RemoteConfigClient::Core {
    // These three are set by the constructor before the worker starts and never written again,
    // which is why they are read without the mutex.
    std::string source;
    std::filesystem::path storeFile;
    std::string noProxy;

    // Guards the fields from `defaults` to `settings`, `state`, the fetch count, the queue and
    // `stopping`. It is not recursive, so nothing that locks it again, such as Save, Finish or a
    // job's cancel, may be called while it is held.
    mutable std::mutex mutex;
    Parameters defaults;
    ConfigSettings settings;
    StoredState state;
    // Raised in StartFetch and lowered either by Finish or by the job's cancel function. While it
    // is above zero, Info reports Pending.
    int outstandingFetches = 0;

    std::condition_variable wake;
    std::deque<Job> queue;
    bool stopping = false;
    // Read by the transfer while it runs: ends a transfer in flight at shutdown.
    std::atomic<bool> abort{false};

    // Saves are serialised and each takes its snapshot under this lock, so the file always
    // ends with the latest state.
    std::mutex saveMutex;

    // Runs the job on the worker, or cancels it at once when the worker has stopped.
    void Enqueue(Job job) {
        {
            std::lock_guard lock(mutex);
            if (!stopping) {
                queue.push_back(std::move(job));
                wake.notify_one();
                return;
            }
        }
        // Called after the lock is released, because a fetch's cancel function locks the same
        // mutex to lower the count. It runs on the thread that called Enqueue.
        job.cancel();
    }

    // Nothing leaves the worker thread: a job whose own guard let an error through is logged
    // and the worker goes on with the next one.
    static void RunGuarded(Job& job) {
        if (const auto caught = engine::CatchAll(job.run))
            engine::Log::Error("remote config: " + caught->Describe("a background job failed"));
    }

    void WorkerLoop() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex);
                // The predicate is tested before sleeping and after each wake-up, so neither a
                // spurious wake-up nor a notification sent while a job was running is a problem.
                wake.wait(lock, [&] { return stopping || !queue.empty(); });
                // Tested before the queue is touched: jobs still waiting at shutdown are left for
                // the second loop, which cancels them instead of running them.
                if (stopping) break;
                job = std::move(queue.front());
                queue.pop_front();
            }
            // The lock is already released here, so the job can take it and other threads can read
            // values or enqueue while a slow transfer runs.
            RunGuarded(job);
        }
        // Continuations of cancelled jobs may ask for more; Enqueue cancels those at once.
        for (;;) {
            Job job;
            {
                std::lock_guard lock(mutex);
                if (queue.empty()) return;
                job = std::move(queue.front());
                queue.pop_front();
            }
            if (const auto caught = engine::CatchAll(job.cancel))
                engine::Log::Error("remote config: " + caught->Describe("a cancelled job failed"));
        }
    }

    // Locks in the order saveMutex, then mutex, and lets go of the second before writing, so
    // readers do not wait for the disk. A failed write is only logged and the caller is not told.
    void Save() {
        std::lock_guard saving(saveMutex);
        StoredState snapshot;
        {
            std::lock_guard lock(mutex);
            snapshot = state;
        }
        std::string error;
        if (!SaveStore(storeFile, snapshot, &error))
            engine::Log::Warning("remote config: the values could not be kept: " + error);
    }

    // Makes the last fetched values the active ones. After one success a second call returns false
    // until another document has been fetched. It runs on the worker for ActivateAsync and on the
    // calling thread for Activate, hence the lock around the whole test and update.
    bool ActivateNow() {
        bool changed = false;
        {
            std::lock_guard lock(mutex);
            if (state.fetchedTime && !state.fetchedActivated) {
                // Copied rather than moved: `fetched` and its time stay part of the state that is
                // saved, and the time is what the next fetch's cache check uses.
                state.active = state.fetched;
                state.activeFetchTime = state.fetchedTime;
                state.fetchedActivated = true;
                changed = true;
            }
        }
        if (changed) Save();
        engine::automation::Trace::Emit("remoteconfig.activate", {{"changed", changed}});
        return changed;
    }

    // One fetch on its way: `counted` goes false once it has left outstandingFetches, `ended`
    // true as its task is about to end.
    struct FetchRun {
        // Refers to RunFetch's own parameter, so a FetchRun must not outlive that call.
        TaskCompletion& completion;
        bool counted = true;
        bool ended = false;
    };

    void RunFetch(TaskCompletion completion, std::optional<std::chrono::milliseconds> expiration);
    // The fetch itself; every way out goes through Finish.
    void RunFetchSteps(FetchRun& run, std::optional<std::chrono::milliseconds> expiration);
    // Ends the fetch: records the outcome (unless cancelled), saves it, traces it, then ends the
    // task.
    void Finish(FetchRun& run, LastFetchStatus status, FetchFailureReason reason,
                std::string message, bool fromCache, bool cancelled);
};

namespace {

// ---------------------------------------------------------------------------------------------
// [SECTION] Reading the source (worker thread)
// ---------------------------------------------------------------------------------------------

struct SourceResult {
    // False by default, so a path that only fills in `error` already describes a failure. `text`
    // has a meaning only when this is true, and at most one of the three flags is set.
    bool ok = false;
    bool cancelled = false;
    bool throttled = false;
    int64_t retryAfterSeconds = -1;  // -1: none given
    std::string text;
    std::string error;
};

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        // The casts matter: std::tolower is undefined for negative values, which a plain char
        // holding a non-ASCII byte can have.
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

// Turns %XX into the byte it names and keeps a percent sign that two hex digits do not follow.
// "a%20b%zz" becomes "a b%zz", and a trailing "%4" stays as it is.
std::string PercentDecoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() &&
            std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            // std::stoi cannot throw here, as both characters were just checked to be hex digits.
            // The index then moves by two and the loop adds one, passing all three characters.
            out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

SourceResult ReadFile(const std::filesystem::path& path) {
    SourceResult result;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        result.error = "cannot open " + path.string();
        return result;
    }
    std::string text;
    char buffer[8192];
    // The last, partly filled read fails but still delivers bytes, so gcount() keeps the loop
    // going for it. A file of 10,000 bytes gives 8192, then 1808, then 0, which ends the loop.
    while (in.read(buffer, sizeof(buffer)) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        // Checked while reading, so an oversized file is given up at most one buffer past the
        // limit. A file of exactly 1,048,576 bytes is still accepted.
        if (text.size() > kMaximumDocumentBytes) {
            result.error = path.string() + " is larger than 1 MiB";
            return result;
        }
    }
    // Reaching the end sets only the eof and fail bits. The bad bit means a real read error, in
    // which case the partial text must not pass for a document.
    if (in.bad()) {
        result.error = "cannot read " + path.string();
        return result;
    }
    result.ok = true;
    result.text = std::move(text);
    return result;
}

// The Retry-After of a throttled answer, in seconds (at most a day); -1 when it has none usable.
int64_t RetryAfterSeconds(const engine::http::TransferResult& answer) {
    int64_t seconds = -1;
    for (const auto& [name, value] : answer.headers) {
        // The length test turns the prefix comparison into a match of the whole name, as
        // "retry-after" has 11 characters. If the header is repeated, the last usable value wins.
        if (name.size() != 11 || !StartsWithIgnoringCase(name, "retry-after")) continue;
        // Only the delta-seconds form; an HTTP date falls back to the default wait.
        if (!value.empty() && value.size() <= 12 &&
            std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            // At most 12 digits reach this point, so std::stoll cannot overflow. "120" gives 120,
            // while "999999" is cut to 86400.
            seconds = std::min<int64_t>(std::stoll(value), kMaximumThrottleSeconds);
        }
    }
    return seconds;
}

SourceResult ReadHttp(const std::string& url, int64_t timeoutMs, const std::string& noProxy,
                      const std::atomic<bool>& abort) {
    engine::http::TransferRequest request;
    request.url = url;
    request.headers = {"Accept: application/json"};
    request.timeoutMs = timeoutMs;
    request.noProxy = noProxy;
    request.maxRedirects = 5;
    request.maximumBodyBytes = kMaximumDocumentBytes;
    // The destructor sets this flag to end a running transfer. The reference stays valid because
    // it points into the core, which the worker keeps alive.
    request.cancelled = [&abort] { return abort.load(); };
    engine::http::TransferResult answer = engine::http::Transfer(request);

    SourceResult result;
    switch (answer.outcome) {
        case engine::http::TransferOutcome::Answered:
            // These two statuses are kept apart from other failures because the caller turns them
            // into a waiting time. Any other status outside 200 to 299, a final redirect answer
            // included, is a plain error.
            if (answer.status == 429 || answer.status == 503) {
                result.throttled = true;
                result.retryAfterSeconds = RetryAfterSeconds(answer);
                result.error = "the server answered " + std::to_string(answer.status);
            } else if (answer.status < 200 || answer.status > 299) {
                result.error = "the server answered " + std::to_string(answer.status);
            } else {
                result.ok = true;
                result.text = std::move(answer.body);
            }
            break;
        case engine::http::TransferOutcome::Cancelled:
            result.cancelled = true;
            result.error = "the transfer was abandoned at shutdown";
            break;
        case engine::http::TransferOutcome::TooLarge:
            result.error = "the answer is larger than 1 MiB";
            break;
        case engine::http::TransferOutcome::Failed:
            result.error = std::move(answer.error);
            break;
    }
    return result;
}

// Picks the reader from the form of the source: http and https first, then file addresses, then a
// refusal of other schemes, and what remains is a plain path. RunFetchSteps has already turned an
// empty source away.
SourceResult ReadSource(const std::string& source, int64_t timeoutMs, const std::string& noProxy,
                        const std::atomic<bool>& abort) {
    if (StartsWithIgnoringCase(source, "http://") || StartsWithIgnoringCase(source, "https://"))
        return ReadHttp(source, timeoutMs, noProxy, abort);
    if (StartsWithIgnoringCase(source, "file://")) {
        std::string_view rest = std::string_view(source).substr(7);
        // Removes the 9 letters of the host but keeps the slash: "localhost/etc/a.json" becomes
        // "/etc/a.json". Another host name leaves no leading slash and is refused below.
        if (StartsWithIgnoringCase(rest, "localhost/")) rest.remove_prefix(9);
        if (rest.empty() || rest.front() != '/') {
            SourceResult result;
            result.error = "a file address needs an absolute path: " + source;
            return result;
        }
        // Only file addresses are percent-decoded. A plain path is opened as written, so a "%20"
        // in it stays three characters.
        return ReadFile(PercentDecoded(rest));
    }
    if (source.find("://") != std::string::npos) {
        SourceResult result;
        result.error = "unsupported address: " + source;
        return result;
    }
    return ReadFile(source);
}

// For a cancelled fetch, `state` still holds the outcome of an earlier one, so status, reason and
// error describe that fetch and only `task` tells of the cancellation.
void TraceFetch(const char* task, const StoredState& state, bool fromCache,
                const std::string& source) {
    engine::automation::Trace::Emit("remoteconfig.fetch",
                                    {{"task", task},
                                     {"status", ToString(state.lastFetchStatus)},
                                     {"reason", ToString(state.lastFetchFailureReason)},
                                     {"error", state.failureMessage},
                                     {"fromCache", fromCache},
                                     {"source", source}});
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] The fetch (worker thread)
// ---------------------------------------------------------------------------------------------

void RemoteConfigClient::Core::RunFetch(TaskCompletion completion,
                                        std::optional<std::chrono::milliseconds> expiration) {
    // Whatever goes wrong inside, the fetch ends as a failure of its task, once.
    FetchRun run{completion};
    const auto caught = engine::CatchAll([&] { RunFetchSteps(run, expiration); });
    if (!caught) return;
    const std::string message = caught->Describe("the fetch failed");
    engine::Log::Error("remote config: " + message);
    // The error came out while the task was being ended, for example from a continuation, so the
    // task must not be ended again.
    if (run.ended) return;
    // Finish may have thrown part way, for instance while saving. Calling it again is possible
    // because `counted` is then false and the fetch is not subtracted from outstandingFetches
    // twice.
    if (engine::CatchAll([&] {
            Finish(run, LastFetchStatus::Failure, FetchFailureReason::Error, message, false, false);
        }) &&
        !run.ended) {
        // Even recording the failure failed: the task still ends.
        completion.SetFaulted(
            std::make_exception_ptr(FetchError(FetchFailureReason::Error, message)));
    }
}

void RemoteConfigClient::Core::Finish(FetchRun& run, LastFetchStatus status,
                                      FetchFailureReason reason, std::string message,
                                      bool fromCache, bool cancelled) {
    StoredState snapshot;
    {
        // The count and the outcome change under one lock, so Info cannot show the fetch as no
        // longer pending together with the status of the one before.
        std::lock_guard lock(mutex);
        if (run.counted) --outstandingFetches;
        run.counted = false;
        if (!cancelled) {
            state.lastFetchStatus = status;
            state.lastFetchFailureReason = reason;
            state.failureMessage = message;
        }
        snapshot = state;
    }
    // Saved before the task ends, so the save has been attempted by the time a continuation runs.
    // A cancelled fetch has changed nothing worth saving.
    if (!cancelled) Save();
    const char* task = cancelled                            ? "cancelled"
                       : status == LastFetchStatus::Success ? "completed"
                                                            : "faulted";
    TraceFetch(task, snapshot, fromCache, source);
    // Set before the completion is touched: if ending the task throws, RunFetch sees that it was
    // already being ended.
    run.ended = true;
    if (cancelled) {
        run.completion.SetCancelled(message);
    } else if (status == LastFetchStatus::Success) {
        run.completion.SetCompleted();
    } else {
        engine::Log::Info("remote config: fetch failed: " + message);
        run.completion.SetFaulted(std::make_exception_ptr(FetchError(reason, message)));
    }
}

void RemoteConfigClient::Core::RunFetchSteps(FetchRun& run,
                                             std::optional<std::chrono::milliseconds> expiration) {
    // Taken once, before the request, and used for every decision below. A throttle of 120 seconds
    // whose answer took 10 seconds to arrive therefore has 110 seconds left.
    const engine::DateTime now = engine::WallClock::UtcNow();
    ConfigSettings current;
    std::optional<engine::DateTime> throttledEnd;
    std::optional<engine::DateTime> fetchedTime;
    {
        // Works on copies from here on, so the mutex is free while the source is read.
        std::lock_guard lock(mutex);
        current = settings;
        throttledEnd = state.throttledEndTime;
        fetchedTime = state.fetchedTime;
    }
    auto finish = [&](LastFetchStatus status, FetchFailureReason reason, std::string message,
                      bool fromCache, bool cancelled) {
        Finish(run, status, reason, std::move(message), fromCache, cancelled);
    };

    // No throttle this client grants lasts longer than a day, so a stored end further away than
    // that was made under a clock that has since been set back: it is dropped, not waited out.
    if (throttledEnd && *throttledEnd - now > std::chrono::seconds(kMaximumThrottleSeconds)) {
        engine::Log::Warning("remote config: dropping the throttle until " +
                             throttledEnd->ToString() + ", further away than any throttle granted");
        {
            std::lock_guard lock(mutex);
            // Clears only the value examined above. The change reaches the file with the save in
            // Finish.
            if (state.throttledEndTime == throttledEnd) state.throttledEndTime.reset();
        }
        throttledEnd.reset();
    }
    // At the exact end time the fetch goes ahead. An end that has passed is not cleared, so Info
    // keeps reporting it.
    if (throttledEnd && now < *throttledEnd) {
        finish(LastFetchStatus::Failure, FetchFailureReason::Throttled,
               "throttled until " + throttledEnd->ToString(), false, false);
        return;
    }
    // An explicit expiration wins over the settings, developer mode included. Without one,
    // developer mode means zero, and an age is never below zero here, so the source is read each
    // time.
    const std::chrono::milliseconds cacheExpiration =
        expiration
            ? *expiration
            : std::chrono::milliseconds(current.developerMode ? 0 : current.minimumFetchIntervalMs);
    // With an interval of 3,600,000 ms, values fetched 59 minutes ago are still fresh, and at
    // exactly 60 minutes they are not.
    if (fetchedTime && now >= *fetchedTime &&
        (now - *fetchedTime) < std::chrono::duration_cast<engine::TickDuration>(cacheExpiration)) {
        // A hit in the cache is recorded like any success: it replaces an earlier failure in the
        // fetch info, but leaves the fetched values, their time and their activated flag alone.
        finish(LastFetchStatus::Success, FetchFailureReason::None, {}, true, false);
        return;
    }
    // Checked after the cache, so a client without a source can still complete from kept values
    // that are fresh enough.
    if (source.empty()) {
        finish(LastFetchStatus::Failure, FetchFailureReason::Error, "no source is configured",
               false, false);
        return;
    }

    const int64_t timeoutMs =
        current.fetchTimeoutMs > 0 ? current.fetchTimeoutMs : kDefaultTimeoutMs;
    SourceResult read = ReadSource(source, timeoutMs, noProxy, abort);
    if (read.cancelled) {
        // The status and reason passed here are ignored, because Finish records no outcome for a
        // cancellation.
        finish(LastFetchStatus::Failure, FetchFailureReason::Error, read.error, false, true);
        return;
    }
    if (read.throttled) {
        const int64_t seconds =
            read.retryAfterSeconds >= 0 ? read.retryAfterSeconds : kDefaultThrottleSeconds;
        // A Retry-After of 0 makes the end equal to `now`, which does not hold back the next
        // fetch. Without a usable header the wait is 300 seconds.
        const engine::DateTime until = now.AddSeconds(static_cast<double>(seconds));
        {
            std::lock_guard lock(mutex);
            // Stored before `finish` is called, so the save made there includes the throttle.
            state.throttledEndTime = until;
        }
        finish(LastFetchStatus::Failure, FetchFailureReason::Throttled,
               read.error + "; throttled until " + until.ToString(), false, false);
        return;
    }
    if (!read.ok) {
        finish(LastFetchStatus::Failure, FetchFailureReason::Error, read.error, false, false);
        return;
    }
    DocumentResult document = ParseDocument(read.text);
    if (!document.parameters) {
        finish(LastFetchStatus::Failure, FetchFailureReason::Error,
               "invalid document: " + document.error, false, false);
        return;
    }
    {
        // Values, time and flag change together, so an Activate from another thread sees either
        // the old set or the new one. The flag is cleared even if the document equals the last
        // one, and activating it then still counts as a change.
        std::lock_guard lock(mutex);
        state.fetched = std::move(*document.parameters);
        state.fetchedTime = now;
        state.fetchedActivated = false;
    }
    finish(LastFetchStatus::Success, FetchFailureReason::None, {}, false, false);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] RemoteConfigClient
// ---------------------------------------------------------------------------------------------

RemoteConfigClient::RemoteConfigClient(Options options) : core_(std::make_shared<Core>()) {
    // No locks are taken in the constructor: the worker is started as the last step, when the core
    // is complete.
    const std::filesystem::path folder =
        options.dataFolder.empty() ? engine::DataFolder::Path() : options.dataFolder;
    core_->source = std::move(options.source);
    core_->storeFile = folder / options.storeFileName;
    core_->noProxy = engine::http::NoProxyList();

    LoadResult loaded = LoadStore(core_->storeFile);
    if (!loaded.error.empty())
        engine::Log::Warning("remote config: kept values ignored: " + loaded.error);
    // Moving the file away keeps its content, as the next save writes to the same path. If the
    // move fails, the client carries on regardless.
    if (loaded.unreadable) {
        std::string error;
        const std::filesystem::path aside = MoveStoreAside(core_->storeFile, &error);
        if (aside.empty())
            engine::Log::Warning("remote config: the unreadable " + core_->storeFile.string() +
                                 " cannot be moved aside: " + error);
        else
            engine::Log::Warning("remote config: moved the unreadable " +
                                 core_->storeFile.string() + " aside to " + aside.string());
    }
    core_->state = std::move(loaded.state);

    // The thread holds its own shared_ptr, so the core outlives the client when the destructor has
    // to detach the worker.
    worker_ = std::thread([core = core_] { core->WorkerLoop(); });
}

RemoteConfigClient::~RemoteConfigClient() {
    {
        // `stopping` changes under the mutex so that a worker between testing its predicate and
        // going to sleep cannot miss it.
        std::lock_guard lock(core_->mutex);
        core_->stopping = true;
        core_->abort.store(true);
    }
    core_->wake.notify_all();
    // A thread cannot join itself, and destroying a joinable std::thread would terminate the
    // program, hence the detach.
    if (worker_.get_id() == std::this_thread::get_id()) {
        // Destroyed from one of our continuations: the worker holds the core and ends by itself.
        worker_.detach();
    } else {
        worker_.join();
    }
}

Task RemoteConfigClient::SetDefaultsAsync(Defaults defaults) {
    // The texts are built before the lock is taken, and the new set replaces the old one entirely
    // rather than being merged. Defaults are not part of the saved state, so they have to be set
    // again in each run.
    Parameters texts;
    for (const auto& [key, value] : defaults) texts.emplace(key, DefaultText(value));
    std::lock_guard lock(core_->mutex);
    core_->defaults = std::move(texts);
    return Task::FromCompleted();
}

ConfigSettings RemoteConfigClient::configSettings() const {
    std::lock_guard lock(core_->mutex);
    return core_->settings;
}

Task RemoteConfigClient::SetConfigSettingsAsync(ConfigSettings settings) {
    std::lock_guard lock(core_->mutex);
    // A fetch reads the settings when it starts on the worker, so this also affects fetches that
    // are already queued.
    core_->settings = settings;
    return Task::FromCompleted();
}

Task RemoteConfigClient::FetchAsync() {
    return StartFetch(std::nullopt);
}

Task RemoteConfigClient::FetchAsync(std::chrono::milliseconds cacheExpiration) {
    // A negative expiration is treated as zero, which means the cached values are never fresh
    // enough.
    return StartFetch(std::max(cacheExpiration, std::chrono::milliseconds(0)));
}

Task RemoteConfigClient::StartFetch(std::optional<std::chrono::milliseconds> cacheExpiration) {
    {
        // Counted here and not on the worker, so Info reports Pending as soon as the fetch has
        // been asked for. If shutdown begins before the job is queued, Enqueue cancels it and the
        // count drops again.
        std::lock_guard lock(core_->mutex);
        if (core_->stopping)
            return Task::FromCancelled("the remote config client is shutting down");
        ++core_->outstandingFetches;
    }
    TaskCompletion completion;
    Task task = completion.task();
    // A plain pointer, because a shared_ptr inside a job would make the core own itself through
    // its queue. The worker's own shared_ptr keeps the core alive while jobs run.
    Core* core = core_.get();
    // Outstanding until the fetch and its continuations (which post to the main thread) ran.
    auto work = std::make_shared<engine::MainThread::BackgroundWork>();
    core_->Enqueue(Job{[core, completion, cacheExpiration, work] {
                           core->RunFetch(completion, cacheExpiration);
                           work->Done();
                       },
                       [core, completion, work]() mutable {
                           {
                               // Finish is not reached on this path, so the count is lowered here
                               // and the fetch info stays untouched.
                               std::lock_guard lock(core->mutex);
                               --core->outstandingFetches;
                           }
                           completion.SetCancelled(
                               "the remote config client shut down before the fetch ran");
                           work->Done();
                       }});
    return task;
}

Task RemoteConfigClient::ActivateAsync() {
    TaskCompletion completion;
    Task task = completion.task();
    Core* core = core_.get();
    // Queued behind fetches asked for earlier, so a fetch followed by this call activates what
    // that fetch brought. Only ActivateNow is inside the try: an error from SetCompleted must not
    // lead to ending the same task a second time.
    core_->Enqueue(Job{[core, completion]() mutable {
                           try {
                               core->ActivateNow();
                           } catch (...) {
                               completion.SetFaulted(std::current_exception());
                               return;
                           }
                           completion.SetCompleted();
                       },
                       [completion]() mutable {
                           completion.SetCancelled(
                               "the remote config client shut down before activating");
                       }});
    return task;
}

bool RemoteConfigClient::Activate() {
    // Does not wait for queued fetches, and the file is written on the calling thread when
    // something changed.
    return core_->ActivateNow();
}

ConfigValue RemoteConfigClient::GetValue(std::string_view key) const {
    std::lock_guard lock(core_->mutex);
    // Active values hide defaults of the same key, even when their text is empty. Fetched values
    // that are not yet activated are not visible here, and an unknown key gives an empty Static
    // value instead of an error.
    if (const auto found = core_->state.active.find(key); found != core_->state.active.end())
        return ConfigValue(found->first, found->second, ValueSource::Remote);
    if (const auto found = core_->defaults.find(key); found != core_->defaults.end())
        return ConfigValue(found->first, found->second, ValueSource::Default);
    return ConfigValue(std::string(key), {}, ValueSource::Static);
}

std::map<std::string, ConfigValue, std::less<>> RemoteConfigClient::GetAll() const {
    std::lock_guard lock(core_->mutex);
    std::map<std::string, ConfigValue, std::less<>> all;
    // Defaults go in first so that active values overwrite them: defaults a=1, b=2 with active b=3
    // give a=1 as Default and b=3 as Remote.
    for (const auto& [key, text] : core_->defaults)
        all[key] = ConfigValue(key, text, ValueSource::Default);
    for (const auto& [key, text] : core_->state.active)
        all[key] = ConfigValue(key, text, ValueSource::Remote);
    return all;
}

FetchInfo RemoteConfigClient::Info() const {
    std::lock_guard lock(core_->mutex);
    const StoredState& s = core_->state;
    FetchInfo info;
    // Only the status is replaced while a fetch is outstanding. Reason and message still belong to
    // the last fetch that recorded an outcome.
    info.lastFetchStatus =
        core_->outstandingFetches > 0 ? LastFetchStatus::Pending : s.lastFetchStatus;
    info.lastFetchFailureReason = s.lastFetchFailureReason;
    info.failureMessage = s.failureMessage;
    info.fetchTime = s.fetchedTime;
    info.throttledEndTime = s.throttledEndTime;
    return info;
}

const std::filesystem::path& RemoteConfigClient::storeFile() const {
    return core_->storeFile;
}

}  // namespace services::remoteconfig
