// FirebaseRemoteConfigVariables: the app's remotely tunable values, their defaults, the fetch.
//
// One long-lived component on its own scene object, made from the resource-store template
// "FirebaseRemoteConfigVariables" by the start-up hook (RuntimeInitializer.h) before the first
// scene loads, and kept across every scene load.
//
// - The values: FYNDLE_REMOTE_CONFIG_VALUES below is the one table of the sixteen keys (name,
//   type, default). Each row gives the key's text KEY_<name>, its default DEFAULT_<name> and
//   the static getter <name>(); the registration of the defaults and the fetch summary walk
//   the same table, in its order.
// - Awake: the first live instance becomes Instance(), keeps its object across loads and
//   registers the sixteen defaults with the remote-configuration service. Any later instance
//   destroys its own scene object and does nothing else (SingletonLookup::Awoken).
// - Reads: every getter is static and may be called with or without a holder. Without a live
//   holder it answers the key's default. With one it asks the service at each call (nothing
//   is cached here) and returns the default when the service is not installed, its read
//   throws, or the value does not convert to the getter's type.
// - Fetch(callback): starts the fetch and returns at once. The service finishes it on its own
//   worker thread, where the outcome and a summary of the sixteen values are logged; then the
//   call of FetchEnd is posted to the main thread (engine::MainThread::Post), so the callback
//   runs exactly once per Fetch, on the main thread, in a later frame, whether the fetch
//   succeeded, failed or was cancelled. FetchEnd is read when that posted call runs, so a
//   second Fetch before the first completes replaces the callback for both completions.
//   Activation of fetched values is started but not awaited: the callback may still see the
//   values active before (the defaults on a first run).
// - Test mode (the debug-build flag, taken from the game manager's test-mode switch at
//   construction): the fetch first sets a 3 s time-out and developer mode, then continues on
//   the main thread with a fetch that always goes to the source.
//
// Threading: construct, Awake, Fetch and the getters on the main thread. The completion
// handler on the service's worker thread reads the service directly and never touches this
// object: it works on copies, so a component destroyed while its fetch runs is safe (its
// callback is then skipped).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/core/SingletonComponent.h"

// The remote keys, in declaration order: X(name, type, default). The name is also the key's
// text; the type is what the getter answers (bool, int64_t or std::string).
#define FYNDLE_REMOTE_CONFIG_VALUES(X)                               \
    X(Banner_on, bool, true)                                         \
    X(Banner_adaptive, bool, false)                                  \
    X(Banner_useTestId, bool, false)                                 \
    X(Interstitial_on, bool, true)                                   \
    X(Interstitial_startCount, int64_t, 3)                           \
    X(Interstitial_retryInterval, int64_t, 50)                       \
    X(Interstitial_useTestId, bool, false)                           \
    X(ReviewRequest_on, bool, true)                                  \
    X(ReviewRequest_iosUseApi, bool, true)                           \
    X(ReviewRequest_retryInterval, int64_t, 2880)                    \
    X(ReviewRequest_startCount, int64_t, 3)                          \
    X(ReviewRequest_endCount, int64_t, 3)                            \
    X(CommonDialog_contents, std::string, R"({"isDisplay": false})") \
    X(TrackingPermissionDialog_on, bool, false)                      \
    X(TrackingPermissionDialog_type, int64_t, 0)                     \
    X(TrackingPermissionDialog_startCount, int64_t, 2)

namespace Tavrek::Helper::Firebase {

namespace detail {
// The type of a default constant: a text default is a view of a literal.
template <class T>
struct RemoteDefault {
    using type = T;
};
template <>
struct RemoteDefault<std::string> {
    using type = std::string_view;
};
}  // namespace detail

class FirebaseRemoteConfigVariables
    : public engine::Cloneable<FirebaseRemoteConfigVariables,
                               Fyndle17::SingletonComponent<FirebaseRemoteConfigVariables,
                                                            Fyndle17::SingletonLookup::Awoken>> {
  public:
    // Takes the debug-build flag from the game manager's test-mode switch.
    FirebaseRemoteConfigVariables();
    // For tests and tools that need the other fetch path.
    explicit FirebaseRemoteConfigVariables(bool debugBuild);
    FirebaseRemoteConfigVariables(const FirebaseRemoteConfigVariables&) = default;

    // Per row of the table: the key's text, its default, and the typed read, which answers
    // the default while no holder lives and otherwise the service's reading.
#define FYNDLE_REMOTE_CONFIG_MEMBERS(Name, Type, fallback)                                        \
    static constexpr std::string_view KEY_##Name = #Name;                                         \
    static constexpr detail::RemoteDefault<Type>::type DEFAULT_##Name = fallback;                 \
    static Type Name() {                                                                          \
        return Instance() ? ReadService<Type>(KEY_##Name, DEFAULT_##Name) : Type(DEFAULT_##Name); \
    }
    FYNDLE_REMOTE_CONFIG_VALUES(FYNDLE_REMOTE_CONFIG_MEMBERS)
#undef FYNDLE_REMOTE_CONFIG_MEMBERS

    // The service's reading of `key` as a T (bool, int64_t or std::string), `fallback` when the
    // service is absent, fails, knows no value or the value does not convert; whether or not
    // a holder lives, and on any thread (the fetch summary reads this way on the worker).
    template <class T>
    static T ReadService(std::string_view key, typename detail::RemoteDefault<T>::type fallback);

    // Registers the sixteen defaults with the service (not awaited). Awake calls it.
    void SetDefaults();

    // Starts the fetch and returns at once; see the header comment for when the callback runs.
    void Fetch(std::function<void()> endCallBack);

    // The callback of the latest Fetch; may be empty.
    std::function<void()> FetchEnd;

    bool isDebugBuild() const {
        return isDebugBuild_;
    }
    std::string typeName() const override {
        return "FirebaseRemoteConfigVariables";
    }

  protected:
    void Awake() override;

  private:
    bool isDebugBuild_ = false;
};

}  // namespace Tavrek::Helper::Firebase
