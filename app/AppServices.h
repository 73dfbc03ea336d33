// AppServices: the outside services the game talks to, installed for one run of the app and
// taken down at its end.
//
// Construction installs, as the process-wide instances the game asks for:
//   - remote configuration: a RemoteConfigClient fetching from `remoteConfigSource` (an
//     http(s):// address, a file:// address, a path, or empty for none), keeping its values in
//     the data folder;
//   - analytics: a FileAnalytics logging to the data folder (and uploading when an address is
//     given);
//   - ads: an EmulatedAdNetwork behaving as `adsEmulation` says (none when it is switched
//     off); AttachTo gives it its frame work and its drawing in the engine.
// Shutdown (also run by the destructor) uninstalls them, then cancels what the remote
// configuration still has queued or in flight (the cancelled fetches end, and are traced,
// before Shutdown returns), writes out every analytics call made so far, and ends the ad
// network (its SDK thread joined, its drawings removed while the engine still exists).
//
// Why the remote configuration is wrapped: the game's fetch continuations keep a shared
// reference to the service, and a continuation waiting on a slow fetch would keep the client,
// and its worker, alive past the end of the run. The wrapper owns the client alone and can end
// it at a chosen moment; after that the wrapper answers as a service that is not available
// (GetValue throws RemoteConfigError, tasks end Cancelled), which the game already copes with.
//
// Threading: construct and shut down on the main thread, with the data folder and the log set
// up and the trace open (so the services' own trace lines are kept). The remote configuration
// may be called from any thread while it runs; once Shutdown starts, only the client's own
// worker (its continuations) may call in: another thread still calling then is a misuse.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "services/ads/NetworkEmulation.h"

namespace engine {
class Engine;
}
namespace services::analytics {
class FileAnalytics;
}
namespace services::ads {
class EmulatedAdNetwork;
}

namespace app {

class ClosableRemoteConfig;

class AppServices {
  public:
    struct Options {
        std::string remoteConfigSource;
        std::string analyticsUploadUrl;
        std::filesystem::path dataFolder;
        services::ads::NetworkEmulation adsEmulation;
        // Of the emulation's draws, unless adsEmulation.seed names one.
        uint64_t seed = 1;
    };

    explicit AppServices(const Options& options);
    ~AppServices();
    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;

    // Main thread, once the engine exists and before the input is installed (so the ads'
    // frame work runs before the pointer is delivered).
    void AttachTo(engine::Engine& engine);
    // Idempotent.
    void Shutdown();

  private:
    std::shared_ptr<ClosableRemoteConfig> remoteConfig_;
    std::shared_ptr<services::analytics::FileAnalytics> analytics_;
    std::shared_ptr<services::ads::EmulatedAdNetwork> ads_;
};

}  // namespace app
