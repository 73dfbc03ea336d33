// [SECTION] Files: repair, append, cursor
// [SECTION] Upload (writer thread)
// [SECTION] The writer
// [SECTION] FileAnalytics
#include "services/analytics/FileAnalytics.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <vector>

#include "engine/core/CatchAll.h"
#include "engine/core/Log.h"
#include "engine/core/WallClock.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/HttpTransfer.h"
#include "engine/platform/JsonRecord.h"
#include "engine/trace/Trace.h"
#include "services/analytics/LogRecord.h"
#include "services/analytics/Validation.h"

namespace services::analytics {

namespace {

// ---------------------------------------------------------------------------------------------
// [SECTION] Files: repair, append, cursor
// ---------------------------------------------------------------------------------------------

std::string SystemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// Cuts a last line that lacks its "\n" (a write a crash cut off). Returns the bytes cut.
off_t CutTornTail(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_size == 0) return 0;
    const off_t size = info.st_size;
    char last = 0;
    if (::pread(fd, &last, 1, size - 1) != 1 || last == '\n') return 0;
    // Back to the last "\n" before the torn bytes (or the start of the file).
    off_t keep = 0;
    char buffer[4096];
    // Reads backwards in blocks of up to 4096 bytes until one holds a newline; keep is then the
    // offset just after it. For "a\nbc" the size is 4, the newline sits at offset 1, keep becomes
    // 2 and 2 bytes are cut. With no newline at all keep stays 0 and the file is emptied.
    for (off_t end = size; end > 0 && keep == 0;) {
        const off_t start = std::max<off_t>(0, end - static_cast<off_t>(sizeof(buffer)));
        const auto length = static_cast<std::size_t>(end - start);
        if (::pread(fd, buffer, length, start) != static_cast<ssize_t>(length)) return 0;
        for (std::size_t i = length; i > 0; --i) {
            if (buffer[i - 1] == '\n') {
                keep = start + static_cast<off_t>(i);
                break;
            }
        }
        end = start;
    }
    if (::ftruncate(fd, keep) != 0) return 0;
    ::fsync(fd);
    return size - keep;
}

// One write may take only part of the bytes, so the rest is offered again, and an interrupting
// signal is no failure. On false a part may already be in the file, which Append then tries to cut
// off.
bool WriteAll(int fd, const std::string& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// The upload cursor is tiny and rewritten after every batch: temporary file, sync, rename.
bool ReplaceFile(const std::filesystem::path& file, const std::string& contents) {
    // Placed beside the target, so the rename stays within one file system and replaces the old
    // cursor in one step: a reader finds the old contents or the new, not a mix.
    const std::filesystem::path temporary = file.string() + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // The sync comes before the rename, otherwise a crash could leave the final name on contents
    // that had not reached the disk.
    const bool ok = WriteAll(fd, contents) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || ::rename(temporary.c_str(), file.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

// A missing, unparsable or otherwise unusable cursor reads as 0, so the upload begins at the first
// line again: lines may be sent twice but are not skipped.
std::uintmax_t ReadCursor(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return 0;
    std::stringstream text;
    text << in.rdbuf();
    nlohmann::json json;
    if (std::string error; !engine::json::ParseInput(text.str(), json, error)) return 0;
    if (json.is_object() && json.contains("offset") && json["offset"].is_number_unsigned())
        return json["offset"].get<std::uintmax_t>();
    return 0;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Upload (writer thread)
// ---------------------------------------------------------------------------------------------

// Empty on a 2xx answer; otherwise why not.
std::string Post(const std::string& url, const std::string& body, double timeoutSeconds,
                 const std::string& noProxy, std::function<bool()> cancelled) {
    engine::http::TransferRequest request;
    request.method = engine::http::Method::Post;
    request.url = url;
    request.headers = {"Content-Type: application/x-ndjson"};
    request.body = body;
    request.noProxy = noProxy;
    request.keepBody = false;
    request.cancelled = std::move(cancelled);
    request.timeoutMs = engine::http::TimeoutMs(timeoutSeconds);
    const engine::http::TransferResult answer = engine::http::Transfer(request);
    if (answer.outcome != engine::http::TransferOutcome::Answered)
        return answer.error.empty() ? std::string("the transfer ended early") : answer.error;
    if (answer.status < 200 || answer.status > 299)
        return "the server answered " + std::to_string(answer.status);
    return {};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] The writer
// ---------------------------------------------------------------------------------------------

struct FileAnalytics::Core {
    Options options;
    std::filesystem::path logFile;
    std::filesystem::path cursorFile;
    std::string noProxy;
    int fd = -1;  // writer thread only, after construction

    // Guards the queue, the counters, the waiters and the two flags below. The writer takes lines
    // and waiters out under it and does its file and network work without it, so logging does not
    // wait for a disk or a server.
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable written;
    std::deque<std::string> queue;
    // Running totals rather than queue lengths, so a Flush can note a position and wait for done
    // to reach it: with enqueued at 12 and done at 9 it waits for three more lines.
    std::uint64_t enqueued = 0;  // lines queued so far
    std::uint64_t done = 0;      // lines handled (written or dropped) so far
    std::uint64_t failedWrites = 0;
    std::vector<std::promise<UploadResult>> uploadWaiters;
    bool stopping = false;
    bool writerGone = false;  // the writer thread ended on an error; nothing is written any more
    // An upload under way gives up (its lines stay for the next attempt) when the writer is
    // stopping, or when a Flush waits for lines it has not written yet.
    std::atomic<bool> stopRequested{false};
    std::atomic<std::uint64_t> flushTarget{0};  // the lines the latest waiting Flush waits for
    // Asked by the transfer on the writer thread, the one that moves `done` while it runs.
    bool UploadShouldYield() const { return stopRequested.load() || flushTarget.load() > done; }

    std::optional<std::chrono::steady_clock::time_point> lastAttempt;  // writer thread only

    void Enqueue(std::string line) {
        {
            std::lock_guard lock(mutex);
            ++enqueued;
            // With no writer left the line counts as handled and failed at once, which keeps done
            // level with enqueued so that a Flush does not wait for it.
            if (writerGone) {
                done = enqueued;
                ++failedWrites;
                return;
            }
            queue.push_back(std::move(line));
        }
        wake.notify_one();
    }

    // The writer thread ended on an error: every waiter is answered, later lines are dropped.
    void WriterGone(const std::string& why) {
        engine::Log::Error("analytics: " + why + "; later events are not kept");
        std::vector<std::promise<UploadResult>> waiters;
        {
            std::lock_guard lock(mutex);
            writerGone = true;
            // Lets a waiting Flush through, and the raised failure count makes it return false.
            done = enqueued;
            ++failedWrites;
            queue.clear();
            waiters.swap(uploadWaiters);
        }
        for (auto& waiter : waiters) waiter.set_value(UploadResult{false, 0, why});
        written.notify_all();
    }

    bool OpenLog() {
        if (fd >= 0) return true;
        // Read access is for CutTornTail, which looks at the end of the file. With O_APPEND each
        // write goes to the current end, also after a truncation.
        fd = ::open(logFile.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0) {
            engine::Log::Warning("analytics: " + SystemError("cannot open " + logFile.string()));
            return false;
        }
        if (const off_t cut = CutTornTail(fd); cut > 0)
            engine::Log::Warning("analytics: cut a torn last line of " + std::to_string(cut) +
                                 " bytes from " + logFile.string());
        return true;
    }

    bool Append(const std::string& bytes) {
        if (!OpenLog()) return false;
        struct stat info {};
        // The size to return to when a batch fails halfway: at 500 bytes, with 80 of 200 new ones
        // written, the file is cut to 500 again. If the size cannot be read, -1 rules out the cut.
        const off_t before = ::fstat(fd, &info) == 0 ? info.st_size : -1;
        if (WriteAll(fd, bytes) && ::fdatasync(fd) == 0) return true;
        engine::Log::Warning("analytics: " + SystemError("cannot append to " + logFile.string()));
        // Whatever part of the batch reached the file would glue onto the next line.
        if (before >= 0 && ::ftruncate(fd, before) != 0) {
            ::close(fd);
            fd = -1;  // reopening cuts the torn tail
        }
        return false;
    }

    // Sends the whole lines after the cursor in batches and moves the cursor after each accepted
    // one. If the process ends between the server's answer and the saved cursor, the next run
    // sends that batch again, so a line can arrive more than once.
    UploadResult Upload() {
        UploadResult result;
        // Noted before the outcome is known, so a failed attempt also holds back the next
        // automatic one for the interval.
        lastAttempt = std::chrono::steady_clock::now();
        if (options.uploadUrl.empty()) {
            result.error = "no upload address";
            return result;
        }
        std::uintmax_t offset = ReadCursor(cursorFile);
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(logFile, ec);
        if (ec || offset > size) offset = 0;  // a log replaced by hand starts over
        std::ifstream in(logFile, std::ios::binary);
        const std::size_t batchLines = std::max<std::size_t>(1, options.uploadBatchLines);
        for (;;) {
            in.clear();
            in.seekg(static_cast<std::streamoff>(offset));
            std::string body;
            std::size_t lines = 0;
            std::string line;
            while (lines < batchLines && std::getline(in, line)) {
                if (in.eof()) break;  // no "\n": not written whole yet
                body += line;
                body += '\n';
                ++lines;
            }
            // Finding no whole line is the normal end, also on the first pass. With 250 lines and
            // batches of 100, the posts carry 100, 100 and 50 lines, and the fourth pass ends here
            // with linesSent at 250.
            if (lines == 0) {
                result.ok = true;
                break;
            }
            const std::string error = Post(options.uploadUrl, body, options.uploadTimeoutSeconds,
                                           noProxy, [this] { return UploadShouldYield(); });
            if (!error.empty()) {
                result.error = error;
                engine::Log::Warning("analytics: upload failed, lines kept for later: " + error);
                break;
            }
            // The body repeats the file's bytes, newlines included, so its size is exactly how
            // much of the file was consumed: two lines of 40 and 60 bytes move the offset by 100.
            offset += body.size();
            result.linesSent += lines;
            if (!ReplaceFile(cursorFile, nlohmann::json{{"offset", offset}}.dump() + "\n"))
                engine::Log::Warning("analytics: " +
                                     SystemError("cannot save " + cursorFile.string()));
        }
        engine::automation::Trace::Emit(
            "analytics.upload",
            {{"ok", result.ok}, {"lines", result.linesSent}, {"error", result.error}});
        return result;
    }

    // An upload that fails in any way is a failed upload; nothing leaves the writer thread.
    UploadResult GuardedUpload() {
        UploadResult result;
        const auto caught = engine::CatchAll([&] { result = Upload(); });
        if (!caught) return result;
        if (!caught->standard) return UploadResult{false, 0, "the upload failed"};
        engine::Log::Warning("analytics: upload failed, lines kept for later: " + caught->what);
        return UploadResult{false, 0, caught->what};
    }

    // Each pass takes all queued lines and upload waiters at once, writes the lines as one batch
    // with one sync, and then uploads if someone asked or the interval has run out. Lines logged
    // during a slow pass gather in the queue for the next.
    void WriterLoop() {
        for (;;) {
            std::deque<std::string> lines;
            std::vector<std::promise<UploadResult>> waiters;
            std::uint64_t upTo = 0;
            bool stop = false;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock,
                          [&] { return stopping || !queue.empty() || !uploadWaiters.empty(); });
                lines.swap(queue);
                waiters.swap(uploadWaiters);
                // Read under the same lock as the swap, so it covers the lines taken here and
                // earlier ones; whatever is queued from now on lies above it.
                upTo = enqueued;
                stop = stopping;
            }
            // Appended before any upload, so an UploadNow also covers the lines its caller logged
            // just before.
            if (!lines.empty()) {
                std::string bytes;
                for (const auto& line : lines) bytes += line;
                const bool ok = Append(bytes);
                {
                    std::lock_guard lock(mutex);
                    // Raised on failure too: the lines are not queued again, and a Flush must wake
                    // to report the loss through failedWrites.
                    done = upTo;
                    if (!ok) ++failedWrites;
                }
                written.notify_all();
            }
            if (!waiters.empty()) {
                const UploadResult result = GuardedUpload();
                for (auto& waiter : waiters) waiter.set_value(result);
            } else if (!lines.empty() && !stop && !options.uploadUrl.empty()) {
                // There is no timer: only a pass with new lines gets here. With an interval of 60
                // seconds and the last attempt 45 seconds ago nothing is sent, and the lines wait
                // in the file for a later batch or an UploadNow. A negative interval counts as 0.
                const auto interval =
                    std::chrono::duration<double>(std::max(0.0, options.uploadIntervalSeconds));
                if (!lastAttempt || std::chrono::steady_clock::now() - *lastAttempt >= interval)
                    GuardedUpload();
            }
            if (stop) {
                // Lines may have been queued while this pass was writing; they get another pass
                // before the thread ends.
                std::lock_guard lock(mutex);
                if (queue.empty() && uploadWaiters.empty()) break;
            }
        }
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

// ---------------------------------------------------------------------------------------------
// [SECTION] FileAnalytics
// ---------------------------------------------------------------------------------------------

FileAnalytics::FileAnalytics(Options options) : core_(std::make_shared<Core>()) {
    const std::filesystem::path folder =
        options.dataFolder.empty() ? engine::DataFolder::Path() : options.dataFolder;
    core_->logFile = folder / options.logFileName;
    core_->cursorFile = folder / (options.logFileName + ".uploaded");
    core_->noProxy = engine::http::NoProxyList();
    core_->options = std::move(options);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // Opened (and a torn tail cut) before any line can be queued.
    core_->OpenLog();
    // Started last, so the thread finds the paths, the options and fd complete without a lock. It
    // shares ownership of core and does not use this.
    writer_ = std::thread([core = core_] {
        if (const auto caught = engine::CatchAll([&] { core->WriterLoop(); }))
            core->WriterGone(caught->Describe("the writer stopped"));
    });
}

FileAnalytics::~FileAnalytics() {
    // Set before the join, so a running upload is asked to give up instead of holding the
    // destructor. Lines already queued still get their write, as WriterLoop empties the queue
    // before it ends.
    core_->stopRequested = true;
    {
        std::lock_guard lock(core_->mutex);
        // Changed under the mutex, or the writer could test its wait condition, miss the change
        // and go to sleep for good.
        core_->stopping = true;
    }
    core_->wake.notify_all();
    writer_.join();
}

bool FileAnalytics::Flush() {
    std::unique_lock lock(core_->mutex);
    const std::uint64_t target = core_->enqueued;
    const std::uint64_t failuresBefore = core_->failedWrites;
    // Under the lock, so targets only grow: an upload under way yields to these lines.
    if (target > core_->flushTarget.load()) core_->flushTarget.store(target);
    core_->written.wait(lock, [&] { return core_->done >= target; });
    // A write that failed during the wait gives false, even if it held another thread's lines;
    // failures before the call do not count.
    return core_->failedWrites == failuresBefore;
}

FileAnalytics::UploadResult FileAnalytics::UploadNow() {
    std::promise<UploadResult> promise;
    std::future<UploadResult> future = promise.get_future();
    {
        std::lock_guard lock(core_->mutex);
        core_->uploadWaiters.push_back(std::move(promise));
    }
    core_->wake.notify_one();
    return future.get();
}

const std::filesystem::path& FileAnalytics::logFile() const {
    // Needs no lock: the path is set in the constructor before the writer starts and does not
    // change later.
    return core_->logFile;
}

void FileAnalytics::DoLogEvent(std::string_view name, const EventParameters& parameters) {
    if (const std::string why = CheckEvent(name, parameters); !why.empty()) {
        engine::Log::Warning("analytics: event dropped: " + why);
        engine::automation::Trace::Emit(
            "analytics.rejected",
            {{"kind", "event"}, {"name", PrintableName(name)}, {"reason", why}});
        return;
    }
    LogRecord record;
    record.ts = engine::WallClock::UtcNow();
    record.type = RecordType::Event;
    record.name = std::string(name);
    record.params = parameters;
    // The newline marks the line as complete: CutTornTail cuts a tail that lacks it, and Upload
    // does not send one. The text before it must therefore hold no newline of its own.
    core_->Enqueue(FormatLine(record) + "\n");
    // The trace gets an object, which sorts the parameters by key, while the record keeps them in
    // the order given.
    nlohmann::json params = nlohmann::json::object();
    for (const auto& [key, value] : parameters) params[key] = value;
    engine::automation::Trace::Emit("analytics.event", {{"name", record.name}, {"params", params}});
}

void FileAnalytics::DoSetUserProperty(std::string_view name, std::string_view value) {
    if (const std::string why = CheckUserProperty(name, value); !why.empty()) {
        engine::Log::Warning("analytics: user property dropped: " + why);
        engine::automation::Trace::Emit(
            "analytics.rejected",
            {{"kind", "userProperty"}, {"name", PrintableName(name)}, {"reason", why}});
        return;
    }
    LogRecord record;
    record.ts = engine::WallClock::UtcNow();
    record.type = RecordType::UserProperty;
    record.name = std::string(name);
    record.value = std::string(value);
    // Goes through the same queue as events, so both kinds stand in one file in the order they
    // were queued.
    core_->Enqueue(FormatLine(record) + "\n");
    engine::automation::Trace::Emit("analytics.userProperty",
                                    {{"name", record.name}, {"value", record.value}});
}

}  // namespace services::analytics
