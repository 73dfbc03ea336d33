/*
 * Gives the app its remotely tunable values, with a built-in default behind each one, and runs the
 * fetch that refreshes them. Getters and the logged summary share the same read helpers, which ask
 * the service through Query and fall back to the default when it has nothing usable. A fetch goes
 * from Fetch through the normal or the debug path to OnFetchFinished, which reports the outcome,
 * starts activation on success and posts the callback to the main thread. The shared state is the
 * single instance reference, set in Awake and cleared in OnDestroy.
 */
#include "game/helper/remoteconfig/FirebaseRemoteConfigVariables.h"

#include <chrono>
#include <memory>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TextForms.h"
#include "game/core/GameManager.h"
#include "services/remoteconfig/RemoteConfig.h"

namespace Tavrek::Helper::Firebase {

namespace {

using services::Task;
using services::remoteconfig::ConfigValue;
using services::remoteconfig::FetchFailureReason;
using services::remoteconfig::LastFetchStatus;
using services::remoteconfig::RemoteConfig;
using services::remoteconfig::ValueSource;
using Self = FirebaseRemoteConfigVariables;

constexpr std::string_view kCommonDialogDefault = R"({"isDisplay": false})";

// A function-local static is built at the first call, so it does not depend on the initialization
// order of other files' globals.
engine::Ref<Self>& InstanceRef() {
    static engine::Ref<Self> instance;
    return instance;
}

// The service's value of `key`, or nothing when the service is absent, fails, or knows no
// value for the key (a value that is neither remote nor a registered default would read as a
// zero that no caller expects).
std::optional<ConfigValue> Query(std::string_view key) {
    // The shared pointer keeps the service alive for the length of this read.
    const std::shared_ptr<RemoteConfig> config = RemoteConfig::Instance();
    if (!config) return std::nullopt;
    try {
        ConfigValue value = config->GetValue(key);
        if (value.source() == ValueSource::Static) return std::nullopt;
        return value;
    } catch (...) {
        // Whatever the lookup throws counts as no value, so the caller gets its default.
        return std::nullopt;
    }
}

// Falls back in two cases: Query finds nothing, or the value does not convert. A remote Banner_on
// that is no boolean therefore still reads as true, its default.
bool ReadBool(std::string_view key, bool fallback) {
    const auto value = Query(key);
    if (!value) return fallback;
    return value->TryBoolean().value_or(fallback);
}

// Works like ReadBool: a remote Interstitial_startCount that is not a number reads as 3.
int64_t ReadLong(std::string_view key, int64_t fallback) {
    const auto value = Query(key);
    if (!value) return fallback;
    return value->TryLong().value_or(fallback);
}

// Text needs no conversion, so the fallback serves only when Query finds nothing. An empty text
// set remotely is returned as it is.
std::string ReadString(std::string_view key, const std::string& fallback) {
    const auto value = Query(key);
    if (!value) return fallback;
    return value->StringValue();
}

void AppendLine(std::string& out, std::string_view key, const std::string& value) {
    out.append(key);
    out.append(": ");
    out.append(value);
    out.append("\n");
}

// Reads every value afresh; `commonDialogDefault` is a copy so that this can run on the
// worker thread without touching the component.
std::string Summary(const std::string& commonDialogDefault) {
    std::string out = "FirebaseRemoteConfigVariables...\n";
    // Both helpers read with the key and default that the getter uses, so a line shows what the
    // getter would return at that moment, for example "Interstitial_startCount: 3" when the
    // service has no value.
    auto b = [&](std::string_view key, bool fallback) {
        AppendLine(out, key, engine::FormatBool(ReadBool(key, fallback)));
    };
    auto l = [&](std::string_view key, int64_t fallback) {
        AppendLine(out, key, engine::FormatInt(ReadLong(key, fallback)));
    };
    // A new value needs a line here, one in SetDefaults and a getter, all with the same key and
    // default.
    b(Self::KEY_Banner_on, Self::DEFAULT_Banner_on);
    b(Self::KEY_Banner_adaptive, Self::DEFAULT_Banner_adaptive);
    b(Self::KEY_Banner_useTestId, Self::DEFAULT_Banner_useTestId);
    b(Self::KEY_Interstitial_on, Self::DEFAULT_Interstitial_on);
    l(Self::KEY_Interstitial_startCount, Self::DEFAULT_Interstitial_startCount);
    l(Self::KEY_Interstitial_retryInterval, Self::DEFAULT_Interstitial_retryInterval);
    b(Self::KEY_Interstitial_useTestId, Self::DEFAULT_Interstitial_useTestId);
    b(Self::KEY_ReviewRequest_on, Self::DEFAULT_ReviewRequest_on);
    b(Self::KEY_ReviewRequest_iosUseApi, Self::DEFAULT_ReviewRequest_iosUseApi);
    l(Self::KEY_ReviewRequest_retryInterval, Self::DEFAULT_ReviewRequest_retryInterval);
    l(Self::KEY_ReviewRequest_startCount, Self::DEFAULT_ReviewRequest_startCount);
    l(Self::KEY_ReviewRequest_endCount, Self::DEFAULT_ReviewRequest_endCount);
    AppendLine(out, Self::KEY_CommonDialog_contents,
               ReadString(Self::KEY_CommonDialog_contents, commonDialogDefault));
    b(Self::KEY_TrackingPermissionDialog_on, Self::DEFAULT_TrackingPermissionDialog_on);
    l(Self::KEY_TrackingPermissionDialog_type, Self::DEFAULT_TrackingPermissionDialog_type);
    l(Self::KEY_TrackingPermissionDialog_startCount, Self::DEFAULT_TrackingPermissionDialog_startCount);
    return out;
}

// The callback is looked up when the posted call runs, so the latest Fetch's callback is the
// one invoked; a holder that died meanwhile has nobody left to call back.
void PostFetchEnd(engine::Ref<Self> holder) {
    engine::MainThread::Post([holder] {
        Self* self = holder.get();
        // Calling an empty std::function throws, so a Fetch without a callback ends quietly here.
        if (!self || !self->FetchEnd) return;
        // A copy: the callback may call Fetch again and replace FetchEnd while it runs.
        std::function<void()> callback = self->FetchEnd;
        callback();
    });
}

void ReportFetch(const Task& task, const std::shared_ptr<RemoteConfig>& config,
                 const std::string& commonDialogDefault);

// Runs on whichever thread ends the fetch task (the service's worker).
void OnFetchFinished(const Task& task, const std::shared_ptr<RemoteConfig>& config,
                     const std::string& commonDialogDefault, engine::Ref<Self> holder) {
    // The caller goes on whatever happens here: a service that throws while it is asked about
    // the fetch still ends in the callback, with the defaults.
    struct PostOnExit {
        engine::Ref<Self> holder;
        // The destructor runs as the function is left, after the report, so the summary is logged
        // before the callback is posted.
        ~PostOnExit() { PostFetchEnd(std::move(holder)); }
    } post{std::move(holder)};
    try {
        ReportFetch(task, config, commonDialogDefault);
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("FirebaseRemoteConfig: Fetch report failed: ") + e.what());
    }
}

void ReportFetch(const Task& task, const std::shared_ptr<RemoteConfig>& config,
                 const std::string& commonDialogDefault) {
    // Cancelled and faulted are asked first, so the success line is logged only for a task that is
    // neither.
    if (task.IsCancelled()) {
        engine::Log::Warning("FirebaseRemoteConfig: Fetch canceled.");
    } else if (task.IsFaulted()) {
        engine::Log::Warning("FirebaseRemoteConfig: Fetch encountered an error.");
    } else if (task.IsCompleted()) {
        engine::Log::Info("FirebaseRemoteConfig: Fetch completed successfully!");
    }

    // The service's own record of the last fetch is reported separately from the task's outcome,
    // and it alone decides whether activation starts.
    const auto info = config->Info();
    switch (info.lastFetchStatus) {
    case LastFetchStatus::Pending:
        engine::Log::Info("FirebaseRemoteConfig: Latest Fetch call still pending.");
        break;
    case LastFetchStatus::Failure:
        if (info.lastFetchFailureReason == FetchFailureReason::Throttled) {
            // The end time is optional; without one the message ends after "until".
            const std::string until = info.throttledEndTime ? info.throttledEndTime->ToString() : "";
            engine::Log::Warning("FirebaseRemoteConfig: Fetch throttled until " + until);
        } else if (info.lastFetchFailureReason == FetchFailureReason::Error) {
            engine::Log::Warning("FirebaseRemoteConfig: Fetch failed for unknown reason");
        }
        break;
    case LastFetchStatus::Success:
        engine::Log::Info("FirebaseRemoteConfig: Remote data loaded and ready.");
        // This is the one place that puts fetched values into force. It is started and not waited
        // for, so the summary below may still list the earlier values.
        config->ActivateAsync();
        break;
    default:
        break;
    }

    // Reached for every status, so the log shows the values in use after a failed fetch too.
    engine::Log::Info(Summary(commonDialogDefault));
}

}  // namespace

// The test-mode switch is read once, at construction; changing it later does not move an existing
// instance to the other fetch path.
FirebaseRemoteConfigVariables::FirebaseRemoteConfigVariables()
    : FirebaseRemoteConfigVariables(Tavrek::Fyndle17::GameManager::testMode) {}

FirebaseRemoteConfigVariables::FirebaseRemoteConfigVariables(bool debugBuild)
    : DEFAULT_CommonDialog_contents(kCommonDialogDefault), isDebugBuild_(debugBuild) {}

FirebaseRemoteConfigVariables* FirebaseRemoteConfigVariables::Instance() {
    return InstanceRef().get();
}

void FirebaseRemoteConfigVariables::Awake() {
    Self* existing = Instance();
    // The comparison with this lets the registered instance pass, so only a second one is removed.
    // Destroying the whole scene object leaves no empty object behind.
    if (existing && existing != this) {
        engine::Destroy(sceneObject());
        return;
    }
    InstanceRef() = engine::Ref<Self>(this);
    engine::KeepAcrossLoads(sceneObject());
    SetDefaults();
}

void FirebaseRemoteConfigVariables::OnDestroy() {
    // A duplicate that Awake rejected is destroyed too and must not clear the reference to the
    // live instance, hence the check.
    if (Instance() == this) InstanceRef().Reset();
}

void FirebaseRemoteConfigVariables::SetDefaults() {
    const std::shared_ptr<RemoteConfig> config = RemoteConfig::Instance();
    // Nothing is lost without a service: the getters then return the same DEFAULT_ constants
    // themselves.
    if (!config) return;
    services::remoteconfig::Defaults defaults;
    // Turns each key into an owned string, since the keys are string views and the map is handed
    // over to the service.
    auto put = [&](std::string_view key, services::remoteconfig::DefaultValue value) {
        defaults.emplace(std::string(key), std::move(value));
    };
    put(KEY_Banner_on, DEFAULT_Banner_on);
    put(KEY_Banner_adaptive, DEFAULT_Banner_adaptive);
    put(KEY_Banner_useTestId, DEFAULT_Banner_useTestId);
    put(KEY_Interstitial_on, DEFAULT_Interstitial_on);
    put(KEY_Interstitial_startCount, DEFAULT_Interstitial_startCount);
    put(KEY_Interstitial_retryInterval, DEFAULT_Interstitial_retryInterval);
    put(KEY_Interstitial_useTestId, DEFAULT_Interstitial_useTestId);
    put(KEY_ReviewRequest_on, DEFAULT_ReviewRequest_on);
    put(KEY_ReviewRequest_iosUseApi, DEFAULT_ReviewRequest_iosUseApi);
    put(KEY_ReviewRequest_retryInterval, DEFAULT_ReviewRequest_retryInterval);
    put(KEY_ReviewRequest_startCount, DEFAULT_ReviewRequest_startCount);
    put(KEY_ReviewRequest_endCount, DEFAULT_ReviewRequest_endCount);
    put(KEY_CommonDialog_contents, DEFAULT_CommonDialog_contents);
    put(KEY_TrackingPermissionDialog_on, DEFAULT_TrackingPermissionDialog_on);
    put(KEY_TrackingPermissionDialog_type, DEFAULT_TrackingPermissionDialog_type);
    put(KEY_TrackingPermissionDialog_startCount, DEFAULT_TrackingPermissionDialog_startCount);
    // Not awaited. A getter called before the service knows the defaults gets a Static value,
    // which Query rejects, and so returns the same constant from its own fallback.
    config->SetDefaultsAsync(std::move(defaults));
}

// Each getter passes the same key and default as SetDefaults, so the answer is the same whether
// the service or the fallback supplies the default. Keep the pairs equal when changing one.
bool Self::Banner_on() const { return ReadBool(KEY_Banner_on, DEFAULT_Banner_on); }
bool Self::Banner_adaptive() const { return ReadBool(KEY_Banner_adaptive, DEFAULT_Banner_adaptive); }
bool Self::Banner_useTestId() const { return ReadBool(KEY_Banner_useTestId, DEFAULT_Banner_useTestId); }
bool Self::Interstitial_on() const { return ReadBool(KEY_Interstitial_on, DEFAULT_Interstitial_on); }
int64_t Self::Interstitial_startCount() const {
    return ReadLong(KEY_Interstitial_startCount, DEFAULT_Interstitial_startCount);
}
int64_t Self::Interstitial_retryInterval() const {
    return ReadLong(KEY_Interstitial_retryInterval, DEFAULT_Interstitial_retryInterval);
}
bool Self::Interstitial_useTestId() const {
    return ReadBool(KEY_Interstitial_useTestId, DEFAULT_Interstitial_useTestId);
}
bool Self::ReviewRequest_on() const { return ReadBool(KEY_ReviewRequest_on, DEFAULT_ReviewRequest_on); }
bool Self::ReviewRequest_iosUseApi() const {
    return ReadBool(KEY_ReviewRequest_iosUseApi, DEFAULT_ReviewRequest_iosUseApi);
}
int64_t Self::ReviewRequest_retryInterval() const {
    return ReadLong(KEY_ReviewRequest_retryInterval, DEFAULT_ReviewRequest_retryInterval);
}
int64_t Self::ReviewRequest_startCount() const {
    return ReadLong(KEY_ReviewRequest_startCount, DEFAULT_ReviewRequest_startCount);
}
int64_t Self::ReviewRequest_endCount() const {
    return ReadLong(KEY_ReviewRequest_endCount, DEFAULT_ReviewRequest_endCount);
}
// The default is a std::string member rather than a constant, which is why worker-thread code gets
// a copy of it instead of calling this getter.
std::string Self::CommonDialog_contents() const {
    return ReadString(KEY_CommonDialog_contents, DEFAULT_CommonDialog_contents);
}
bool Self::TrackingPermissionDialog_on() const {
    return ReadBool(KEY_TrackingPermissionDialog_on, DEFAULT_TrackingPermissionDialog_on);
}
int64_t Self::TrackingPermissionDialog_type() const {
    return ReadLong(KEY_TrackingPermissionDialog_type, DEFAULT_TrackingPermissionDialog_type);
}
int64_t Self::TrackingPermissionDialog_startCount() const {
    return ReadLong(KEY_TrackingPermissionDialog_startCount, DEFAULT_TrackingPermissionDialog_startCount);
}

void FirebaseRemoteConfigVariables::Fetch(std::function<void()> endCallBack) {
    // Stored before the fetch starts, so the completion finds this callback however soon it comes.
    FetchEnd = std::move(endCallBack);
    if (isDebugBuild_) {
        StartDebugFetch();
    } else {
        StartNormalFetch();
    }
}

void FirebaseRemoteConfigVariables::StartNormalFetch() {
    const std::shared_ptr<RemoteConfig> config = RemoteConfig::Instance();
    // The continuation may run after this component is gone. It therefore holds a Ref, which
    // PostFetchEnd resolves on the main thread, and not a bare this pointer.
    engine::Ref<Self> holder(this);
    if (!config) {
        // Without a service the caller still has to go on, with the defaults.
        engine::Log::Warning("FirebaseRemoteConfig: Fetch encountered an error.");
        engine::Log::Info(Summary(DEFAULT_CommonDialog_contents));
        // Posted rather than called directly, so the caller sees the same order as with a service:
        // Fetch returns first, the callback follows.
        PostFetchEnd(holder);
        return;
    }
    // The lambda owns all it needs: the shared pointer keeps the service alive until the fetch
    // ends, and the default text is a copy, so the worker thread reads nothing from the component.
    config->FetchAsync().ContinueWith(
        [config, fallback = DEFAULT_CommonDialog_contents, holder](const Task& task) {
            OnFetchFinished(task, config, fallback, holder);
        });
}

// Differs from the normal path by an extra step: the settings are changed first, and the fetch
// starts only in the continuation of that change. The ending is the same OnFetchFinished.
void FirebaseRemoteConfigVariables::StartDebugFetch() {
    engine::Log::Info("FirebaseRemoteConfig: debug mode version check");
    const std::shared_ptr<RemoteConfig> config = RemoteConfig::Instance();
    engine::Ref<Self> holder(this);
    if (!config) {
        engine::Log::Warning("FirebaseRemoteConfig: Fetch encountered an error.");
        engine::Log::Info(Summary(DEFAULT_CommonDialog_contents));
        PostFetchEnd(holder);
        return;
    }
    // Starts from the current settings so that the fields not set here keep their values.
    services::remoteconfig::ConfigSettings settings = config->configSettings();
    settings.fetchTimeoutMs = 3000;
    settings.developerMode = true;
    // The settings task's result is ignored: the fetch starts even if the change failed, so the
    // callback is still reached.
    config->SetConfigSettingsAsync(settings).ContinueWithOnMainThread(
        [config, fallback = DEFAULT_CommonDialog_contents, holder](const Task&) {
            // A zero duration accepts no cached values, so a change made on the server shows at
            // the next test run.
            config->FetchAsync(std::chrono::milliseconds(0))
                .ContinueWith([config, fallback, holder](const Task& task) {
                    // Everything is captured again by copy, because the outer lambda may be gone
                    // by the time this one runs.
                    OnFetchFinished(task, config, fallback, holder);
                });
        });
}

}  // namespace Tavrek::Helper::Firebase
