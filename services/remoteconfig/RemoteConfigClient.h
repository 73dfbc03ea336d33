// RemoteConfigClient: the real remote-configuration backend. It fetches the document from an
// http(s):// address or a file and keeps its values in the data folder.
//
// Source (Options::source, fixed for the client's life, like a build's service address):
//   "http://..." / "https://..."  fetched with a GET (libcurl): redirects followed (at most 5,
//                                 http and https only), the system proxy settings honoured
//                                 except for loopback addresses, the answer at most 1 MiB;
//   "file:///abs/path" or a path  read from the file system (a relative path from the working
//                                 folder), at most 1 MiB;
//   ""                            no source: every fetch that has to reach it faults.
//
// One worker thread per client runs the fetches and the asynchronous activations, one after
// another in the order they were asked for; each task's continuations run on that worker.
//
// What a fetch does, in order (the time is engine::WallClock's UTC):
//   1. the server's throttle time has not passed -> fault, reason Throttled (no request);
//   2. the last successful fetch is younger than the cache expiration -> completed at once
//      from it (no request, fetched values unchanged). A last success "in the future" (the
//      device clock was set back) counts as expired;
//   3. no source -> fault, reason Error;
//   4. the request: a network failure (refused, time-out after fetchTimeoutMs, no such host),
//      an answer other than 2xx, or a document that ParseDocument rejects -> fault, reason
//      Error; an answer 429 or 503 -> fault, reason Throttled, and throttledEndTime = now +
//      the answer's Retry-After seconds (at most a day), or 5 minutes without a usable one;
//   5. otherwise the document's values become the fetched values (not yet active), fetchTime
//      is now, and the task completes.
// Every outcome except a cancellation becomes the fetch info and is saved with the values
// (ConfigStore.h: one file in the data folder, replaced atomically), so the next run starts
// with the values activated by an earlier one, the fetched values it did not activate, and
// the throttle. Saving failures are logged as warnings; the values in memory still hold.
//
// Shutdown: the destructor stops the worker. A transfer in flight is abandoned (within about
// a second), and it and every fetch or activation still queued end Cancelled; their
// continuations run before the destructor returns, on the worker. A cancelled fetch leaves the
// fetch info as it was.
//
// Trace: each fetch that ends emits "remoteconfig.fetch" (task, status, reason, error,
// fromCache, source) and each activation "remoteconfig.activate" (changed), from the worker.
//
// Threading: every member from any thread. Destroying the client inside one of its own
// continuations is allowed (the worker then finishes on its own).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "services/remoteconfig/RemoteConfig.h"

namespace services::remoteconfig {

class RemoteConfigClient final : public RemoteConfig {
  public:
    struct Options {
        std::string source;
        // Where the values are kept; empty: engine::DataFolder::Path().
        std::filesystem::path dataFolder;
        std::string storeFileName = "remote-config.json";
    };

    explicit RemoteConfigClient(Options options);
    ~RemoteConfigClient() override;
    RemoteConfigClient(const RemoteConfigClient&) = delete;
    RemoteConfigClient& operator=(const RemoteConfigClient&) = delete;

    Task SetDefaultsAsync(Defaults defaults) override;
    ConfigSettings configSettings() const override;
    Task SetConfigSettingsAsync(ConfigSettings settings) override;
    Task FetchAsync() override;
    Task FetchAsync(std::chrono::milliseconds cacheExpiration) override;
    Task ActivateAsync() override;
    bool Activate() override;
    ConfigValue GetValue(std::string_view key) const override;
    std::map<std::string, ConfigValue, std::less<>> GetAll() const override;
    FetchInfo Info() const override;

    const std::filesystem::path& storeFile() const;

    struct Core;

  private:
    Task StartFetch(std::optional<std::chrono::milliseconds> cacheExpiration);

    std::shared_ptr<Core> core_;
    std::thread worker_;
};

}  // namespace services::remoteconfig
