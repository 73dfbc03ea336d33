// FileAnalytics: the real analytics backend. It appends every valid call to a JSON-lines log
// in the data folder and, when an address is configured, uploads the log in batches.
//
// Durability: a call is validated and formatted on the caller's thread (which never waits for
// the disk) and queued; one writer thread appends what is queued with one write and an
// fdatasync, so a batch is a handful of lines at most in practice and every line the writer
// has reported written survives a crash. A crash inside a write can leave a last line without
// its "\n": LogReader skips it, and the next FileAnalytics to open the log cuts it away before
// appending, so a torn line never glues onto a new one. A failed write is logged as a warning,
// the partial bytes are cut away and the batch is dropped (the game goes on; analytics are not
// worth stopping for). The log is never rotated: a child's game writes a few lines a session.
//
// Upload (off unless Options::uploadUrl is set): the writer thread POSTs the lines not yet
// sent, up to uploadBatchLines at a time, as the request body (Content-Type
// application/x-ndjson, the lines exactly as in the log). Any 2xx answer moves the upload
// cursor past the batch; the cursor is a small file beside the log, replaced atomically. A
// failure (network error, time-out, other status) keeps the lines for the next attempt. The
// writer tries after a batch is written when uploadIntervalSeconds (real time) have passed
// since its last attempt, and whenever UploadNow is called. Nothing is uploaded at shutdown:
// an upload under way then gives up, as it does for a Flush that waits for lines not yet
// written (the lines stay for the next attempt), so neither waits for a slow server.
//
// Trace: "analytics.event" (name, params), "analytics.userProperty" (name, value) and
// "analytics.rejected" (kind, name, reason) on the caller's thread; "analytics.upload" (ok,
// lines, error) from the writer.
//
// Threading: calls from any thread. The destructor writes what is queued, then stops.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "services/analytics/Analytics.h"

namespace services::analytics {

class FileAnalytics final : public Analytics {
  public:
    struct Options {
        // Where the log lives; empty: engine::DataFolder::Path().
        std::filesystem::path dataFolder;
        std::string logFileName = "analytics.jsonl";
        std::string uploadUrl;
        double uploadIntervalSeconds = 60;
        std::size_t uploadBatchLines = 100;
        double uploadTimeoutSeconds = 10;
    };

    struct UploadResult {
        bool ok = false;  // every pending line was sent (true when there were none)
        std::size_t linesSent = 0;
        std::string error;  // why the last attempt failed
    };

    explicit FileAnalytics(Options options);
    ~FileAnalytics() override;
    FileAnalytics(const FileAnalytics&) = delete;
    FileAnalytics& operator=(const FileAnalytics&) = delete;

    // Waits until every call made before it is written and synced; false if a write failed.
    bool Flush();
    // Writes what is queued, then sends every pending line now; waits for the outcome.
    // Without an upload address: ok false, error "no upload address".
    UploadResult UploadNow();

    const std::filesystem::path& logFile() const;

    struct Core;

  protected:
    void DoLogEvent(std::string_view name, const EventParameters& parameters) override;
    void DoSetUserProperty(std::string_view name, std::string_view value) override;

  private:
    std::shared_ptr<Core> core_;
    std::thread writer_;
};

}  // namespace services::analytics
