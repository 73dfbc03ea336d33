#include "game/remoteconfig/FirebaseRemoteConfigVariables.h"

#include <chrono>
#include <memory>
#include <type_traits>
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

void AppendLine(std::string& out, std::string_view key, const std::string& value) {
    out.append(key);
    out.append(": ");
    out.append(value);
    out.append("\n");
}

std::string Text(bool value) {
    return engine::FormatBool(value);
}
std::string Text(int64_t value) {
    return engine::FormatInt(value);
}
std::string Text(std::string value) {
    return value;
}

// Reads every value afresh from the service; runs on the worker thread, so it never asks
// whether a holder lives.
std::string Summary() {
    std::string out = "FirebaseRemoteConfigVariables...\n";
#define FYNDLE_REMOTE_CONFIG_SUMMARY(Name, Type, fallback) \
    AppendLine(out, Self::KEY_##Name,                      \
               Text(Self::ReadService<Type>(Self::KEY_##Name, Self::DEFAULT_##Name)));
    FYNDLE_REMOTE_CONFIG_VALUES(FYNDLE_REMOTE_CONFIG_SUMMARY)
#undef FYNDLE_REMOTE_CONFIG_SUMMARY
    return out;
}

// The callback is looked up when the posted call runs, so the latest Fetch's callback is the
// one invoked; a holder that died meanwhile has nobody left to call back.
void PostFetchEnd(engine::Ref<Self> holder) {
    engine::MainThread::Post([holder] {
        Self* self = holder.get();
        if (!self || !self->FetchEnd) return;
        // A copy: the callback may call Fetch again and replace FetchEnd while it runs.
        std::function<void()> callback = self->FetchEnd;
        callback();
    });
}

void ReportFetch(const Task& task, const std::shared_ptr<RemoteConfig>& config);

// Runs on whichever thread ends the fetch task (the service's worker).
void OnFetchFinished(const Task& task, const std::shared_ptr<RemoteConfig>& config,
                     engine::Ref<Self> holder) {
    // The caller goes on whatever happens here: a service that throws while it is asked about
    // the fetch still ends in the callback, with the defaults.
    struct PostOnExit {
        engine::Ref<Self> holder;
        ~PostOnExit() { PostFetchEnd(std::move(holder)); }
    } post{std::move(holder)};
    try {
        ReportFetch(task, config);
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("FirebaseRemoteConfig: Fetch report failed: ") + e.what());
    }
}

void ReportFetch(const Task& task, const std::shared_ptr<RemoteConfig>& config) {
    if (task.IsCancelled()) {
        engine::Log::Warning("FirebaseRemoteConfig: Fetch canceled.");
    } else if (task.IsFaulted()) {
        engine::Log::Warning("FirebaseRemoteConfig: Fetch encountered an error.");
    } else if (task.IsCompleted()) {
        engine::Log::Info("FirebaseRemoteConfig: Fetch completed successfully!");
    }

    const auto info = config->Info();
    switch (info.lastFetchStatus) {
        case LastFetchStatus::Pending:
            engine::Log::Info("FirebaseRemoteConfig: Latest Fetch call still pending.");
            break;
        case LastFetchStatus::Failure:
            if (info.lastFetchFailureReason == FetchFailureReason::Throttled) {
                const std::string until =
                    info.throttledEndTime ? info.throttledEndTime->ToString() : "";
                engine::Log::Warning("FirebaseRemoteConfig: Fetch throttled until " + until);
            } else if (info.lastFetchFailureReason == FetchFailureReason::Error) {
                engine::Log::Warning("FirebaseRemoteConfig: Fetch failed for unknown reason");
            }
            break;
        case LastFetchStatus::Success:
            engine::Log::Info("FirebaseRemoteConfig: Remote data loaded and ready.");
            config->ActivateAsync();
            break;
        default:
            break;
    }

    engine::Log::Info(Summary());
}

}  // namespace

FirebaseRemoteConfigVariables::FirebaseRemoteConfigVariables()
    : FirebaseRemoteConfigVariables(Tavrek::Fyndle17::GameManager::testMode) {}

FirebaseRemoteConfigVariables::FirebaseRemoteConfigVariables(bool debugBuild)
    : isDebugBuild_(debugBuild) {}

void FirebaseRemoteConfigVariables::Awake() {
    SingletonComponent::Awake();
    if (Instance() != this) return;
    SetDefaults();
}

void FirebaseRemoteConfigVariables::SetDefaults() {
    const std::shared_ptr<RemoteConfig> config = RemoteConfig::Instance();
    if (!config) return;
    services::remoteconfig::Defaults defaults;
#define FYNDLE_REMOTE_CONFIG_DEFAULT(Name, Type, fallback) \
    defaults.emplace(std::string(KEY_##Name),              \
                     services::remoteconfig::DefaultValue(Type(DEFAULT_##Name)));
    FYNDLE_REMOTE_CONFIG_VALUES(FYNDLE_REMOTE_CONFIG_DEFAULT)
#undef FYNDLE_REMOTE_CONFIG_DEFAULT
    config->SetDefaultsAsync(std::move(defaults));
}

// A value that is neither remote nor a registered default (source Static) would read as a
// zero that no caller expects, so it counts as no value.
template <class T>
T Self::ReadService(std::string_view key, typename detail::RemoteDefault<T>::type fallback) {
    const std::shared_ptr<RemoteConfig> config = RemoteConfig::Instance();
    if (!config) return T(fallback);
    try {
        const ConfigValue value = config->GetValue(key);
        if (value.source() == ValueSource::Static) return T(fallback);
        if constexpr (std::is_same_v<T, bool>)
            return value.TryBoolean().value_or(fallback);
        else if constexpr (std::is_same_v<T, int64_t>)
            return value.TryLong().value_or(fallback);
        else
            return value.StringValue();
    } catch (...) {
        return T(fallback);
    }
}

template bool Self::ReadService<bool>(std::string_view, bool);
template int64_t Self::ReadService<int64_t>(std::string_view, int64_t);
template std::string Self::ReadService<std::string>(std::string_view, std::string_view);

void FirebaseRemoteConfigVariables::Fetch(std::function<void()> endCallBack) {
    FetchEnd = std::move(endCallBack);
    if (isDebugBuild_) engine::Log::Info("FirebaseRemoteConfig: debug mode version check");
    const std::shared_ptr<RemoteConfig> config = RemoteConfig::Instance();
    engine::Ref<Self> holder(this);
    if (!config) {
        // Without a service the caller still has to go on, with the defaults.
        engine::Log::Warning("FirebaseRemoteConfig: Fetch encountered an error.");
        engine::Log::Info(Summary());
        PostFetchEnd(holder);
        return;
    }
    if (!isDebugBuild_) {
        config->FetchAsync().ContinueWith(
            [config, holder](const Task& task) { OnFetchFinished(task, config, holder); });
        return;
    }
    services::remoteconfig::ConfigSettings settings = config->configSettings();
    settings.fetchTimeoutMs = 3000;
    settings.developerMode = true;
    config->SetConfigSettingsAsync(settings).ContinueWithOnMainThread(
        [config, holder](const Task&) {
            config->FetchAsync(std::chrono::milliseconds(0))
                .ContinueWith(
                    [config, holder](const Task& task) { OnFetchFinished(task, config, holder); });
        });
}

}  // namespace Tavrek::Helper::Firebase
