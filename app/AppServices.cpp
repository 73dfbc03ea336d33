/*
 * Builds the remote configuration, analytics and optional ad network for one run, installs each as
 * a process-wide instance, and takes them down in the same order. Remote configuration calls go
 * through a wrapper that reads an atomic pointer: while it is set they reach the client,
 * afterwards they get a fixed closed answer. The engine is attached in a separate step, because
 * the services are built before it exists. Shutdown leaves each pointer null, which tells a later
 * call that nothing is left to do.
 */
#include "app/AppServices.h"

#include <atomic>
#include <utility>

#include "engine/core/Log.h"
#include "engine/trace/Trace.h"
#include "services/ads/EmulatedAdNetwork.h"
#include "services/analytics/Analytics.h"
#include "services/analytics/FileAnalytics.h"
#include "services/remoteconfig/RemoteConfig.h"
#include "services/remoteconfig/RemoteConfigClient.h"

namespace app {

namespace rc = services::remoteconfig;

// Forwards to the client it owns until Close; afterwards behaves as an unavailable service.
class ClosableRemoteConfig final : public rc::RemoteConfig {
  public:
    explicit ClosableRemoteConfig(rc::RemoteConfigClient::Options options)
        : owned_(std::make_unique<rc::RemoteConfigClient>(std::move(options))),
          live_(owned_.get()) {}

    // Main thread. The client's worker may still call in while the client shuts down (the
    // continuations of the fetches it ends); it still reaches the client then, whose members
    // live until its destructor returns, so a fetch ends with the same outcome and logs whether
    // it ended just before the shutdown or during it. Callers after that find the service closed.
    void Close() {
        owned_.reset();
        live_.store(nullptr);
    }

    // Loads live_ once, so the null test and the call see the same pointer; the methods below do
    // the same. The load does not keep the client alive, which is why only its own worker may call
    // in during Close.
    services::Task SetDefaultsAsync(rc::Defaults defaults) override {
        if (auto* c = live_.load()) return c->SetDefaultsAsync(std::move(defaults));
        return Closed();
    }
    rc::ConfigSettings configSettings() const override {
        if (auto* c = live_.load()) return c->configSettings();
        return {};
    }
    services::Task SetConfigSettingsAsync(rc::ConfigSettings settings) override {
        if (auto* c = live_.load()) return c->SetConfigSettingsAsync(settings);
        return Closed();
    }
    services::Task FetchAsync() override {
        if (auto* c = live_.load()) return c->FetchAsync();
        return Closed();
    }
    services::Task FetchAsync(std::chrono::milliseconds cacheExpiration) override {
        if (auto* c = live_.load()) return c->FetchAsync(cacheExpiration);
        return Closed();
    }
    services::Task ActivateAsync() override {
        if (auto* c = live_.load()) return c->ActivateAsync();
        return Closed();
    }
    bool Activate() override {
        if (auto* c = live_.load()) return c->Activate();
        return false;
    }
    // After Close this throws, where the other calls answer with an empty, false or cancelled
    // result, so callers must be ready to catch.
    rc::ConfigValue GetValue(std::string_view key) const override {
        if (auto* c = live_.load()) return c->GetValue(key);
        throw rc::RemoteConfigError("the remote configuration service has shut down");
    }
    std::map<std::string, rc::ConfigValue, std::less<>> GetAll() const override {
        if (auto* c = live_.load()) return c->GetAll();
        return {};
    }
    rc::FetchInfo Info() const override {
        if (auto* c = live_.load()) return c->Info();
        return {};
    }

  private:
    static services::Task Closed() {
        return services::Task::FromCancelled("the remote configuration service has shut down");
    }

    // Sole owner of the client. Declared before live_, whose initialiser reads it.
    std::unique_ptr<rc::RemoteConfigClient> owned_;
    // Atomic because other threads load it while the main thread stores null in Close.
    std::atomic<rc::RemoteConfigClient*> live_;
};

AppServices::AppServices(const Options& options) {
    remoteConfig_ = std::make_shared<ClosableRemoteConfig>(rc::RemoteConfigClient::Options{
        .source = options.remoteConfigSource, .dataFolder = options.dataFolder});
    rc::RemoteConfig::SetInstance(remoteConfig_);

    services::analytics::FileAnalytics::Options analyticsOptions;
    analyticsOptions.dataFolder = options.dataFolder;
    analyticsOptions.uploadUrl = options.analyticsUploadUrl;
    analytics_ = std::make_shared<services::analytics::FileAnalytics>(std::move(analyticsOptions));
    services::analytics::Analytics::SetInstance(analytics_);

    // ads_ stays null when the emulation is off; the trace line, AttachTo and Shutdown all test
    // for that.
    if (options.adsEmulation.enabled) {
        ads_ = std::make_shared<services::ads::EmulatedAdNetwork>(
            services::ads::EmulatedAdNetwork::Options{.emulation = options.adsEmulation,
                                                      .runSeed = options.seed});
        services::ads::MobileAds::SetInstance(ads_);
    }
    engine::automation::Trace::Emit("ads.network", {{"backend", ads_ ? "emulated" : "none"},
                                                    {"emulation", options.adsEmulation.ToItems()}});
}

void AppServices::AttachTo(engine::Engine& engine) {
    if (ads_) ads_->Attach(engine);
}

AppServices::~AppServices() {
    Shutdown();
}

// Each block runs only while its pointer is set and ends by clearing it, so the destructor's call
// after an explicit one does nothing. Remote configuration goes first: continuations that end
// during Close still find analytics installed, and the calls they make there come before Flush.
void AppServices::Shutdown() {
    if (remoteConfig_) {
        rc::RemoteConfig::SetInstance(nullptr);
        remoteConfig_->Close();
        // Drops this reference only; a continuation may still hold the wrapper, but the client
        // inside is already gone.
        remoteConfig_.reset();
    }
    if (analytics_) {
        services::analytics::Analytics::SetInstance(nullptr);
        if (!analytics_->Flush())
            engine::Log::Warning("analytics: some calls of this run could not be written to " +
                                 analytics_->logFile().string());
        analytics_.reset();
    }
    if (ads_) {
        services::ads::MobileAds::SetInstance(nullptr);
        ads_->Shutdown();
        ads_.reset();
    }
}

}  // namespace app
