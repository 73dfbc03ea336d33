// FirebaseRemoteConfigVariables: the app's remotely tunable values, their defaults, the fetch.
//
// One long-lived component on its own scene object, made from the resource-store template
// "FirebaseRemoteConfigVariables" by the start-up hook (RuntimeInitializer.h) before the first
// scene loads, and kept across every scene load.
//
// - Awake: the first live instance becomes Instance(), keeps its object across loads and
//   registers the sixteen defaults with the remote-configuration service. Any later instance
//   destroys its own scene object and does nothing else.
// - Reads: every getter asks the service at each call (nothing is cached here) and returns the
//   key's default when the service is not installed, its read throws, or the value does not
//   convert to the getter's type.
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
// Threading: construct, Awake, Fetch and the getters on the main thread; the getters may also
// be called from the service's worker thread (the completion handler does). The completion
// handler never touches this object: it works on copies, so a component destroyed while its
// fetch runs is safe (its callback is then skipped).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace Tavrek::Helper::Firebase {

class FirebaseRemoteConfigVariables : public engine::Cloneable<FirebaseRemoteConfigVariables> {
public:
    // Takes the debug-build flag from the game manager's test-mode switch.
    FirebaseRemoteConfigVariables();
    // For tests and tools that need the other fetch path.
    explicit FirebaseRemoteConfigVariables(bool debugBuild);
    FirebaseRemoteConfigVariables(const FirebaseRemoteConfigVariables&) = default;

    // The one live instance, or null before the start-up hook made it (or after it died).
    static FirebaseRemoteConfigVariables* Instance();

    // Keys, in declaration order.
    static constexpr std::string_view KEY_Banner_on = "Banner_on";
    static constexpr std::string_view KEY_Banner_adaptive = "Banner_adaptive";
    static constexpr std::string_view KEY_Banner_useTestId = "Banner_useTestId";
    static constexpr std::string_view KEY_Interstitial_on = "Interstitial_on";
    static constexpr std::string_view KEY_Interstitial_startCount = "Interstitial_startCount";
    static constexpr std::string_view KEY_Interstitial_retryInterval = "Interstitial_retryInterval";
    static constexpr std::string_view KEY_Interstitial_useTestId = "Interstitial_useTestId";
    static constexpr std::string_view KEY_ReviewRequest_on = "ReviewRequest_on";
    static constexpr std::string_view KEY_ReviewRequest_iosUseApi = "ReviewRequest_iosUseApi";
    static constexpr std::string_view KEY_ReviewRequest_retryInterval = "ReviewRequest_retryInterval";
    static constexpr std::string_view KEY_ReviewRequest_startCount = "ReviewRequest_startCount";
    static constexpr std::string_view KEY_ReviewRequest_endCount = "ReviewRequest_endCount";
    static constexpr std::string_view KEY_CommonDialog_contents = "CommonDialog_contents";
    static constexpr std::string_view KEY_TrackingPermissionDialog_on = "TrackingPermissionDialog_on";
    static constexpr std::string_view KEY_TrackingPermissionDialog_type = "TrackingPermissionDialog_type";
    static constexpr std::string_view KEY_TrackingPermissionDialog_startCount =
        "TrackingPermissionDialog_startCount";

    // Defaults, in the same order.
    static constexpr bool DEFAULT_Banner_on = true;
    static constexpr bool DEFAULT_Banner_adaptive = false;
    static constexpr bool DEFAULT_Banner_useTestId = false;
    static constexpr bool DEFAULT_Interstitial_on = true;
    static constexpr int64_t DEFAULT_Interstitial_startCount = 3;
    static constexpr int64_t DEFAULT_Interstitial_retryInterval = 50;
    static constexpr bool DEFAULT_Interstitial_useTestId = false;
    static constexpr bool DEFAULT_ReviewRequest_on = true;
    static constexpr bool DEFAULT_ReviewRequest_iosUseApi = true;
    static constexpr int64_t DEFAULT_ReviewRequest_retryInterval = 2880;
    static constexpr int64_t DEFAULT_ReviewRequest_startCount = 3;
    static constexpr int64_t DEFAULT_ReviewRequest_endCount = 3;
    // The announcement record that says "show nothing" (20 characters, one blank after ':').
    std::string DEFAULT_CommonDialog_contents;
    static constexpr bool DEFAULT_TrackingPermissionDialog_on = false;
    static constexpr int64_t DEFAULT_TrackingPermissionDialog_type = 0;
    static constexpr int64_t DEFAULT_TrackingPermissionDialog_startCount = 2;

    bool Banner_on() const;
    bool Banner_adaptive() const;
    bool Banner_useTestId() const;
    bool Interstitial_on() const;
    int64_t Interstitial_startCount() const;
    int64_t Interstitial_retryInterval() const;
    bool Interstitial_useTestId() const;
    bool ReviewRequest_on() const;
    bool ReviewRequest_iosUseApi() const;
    int64_t ReviewRequest_retryInterval() const;
    int64_t ReviewRequest_startCount() const;
    int64_t ReviewRequest_endCount() const;
    std::string CommonDialog_contents() const;
    bool TrackingPermissionDialog_on() const;
    int64_t TrackingPermissionDialog_type() const;
    int64_t TrackingPermissionDialog_startCount() const;

    // Registers the sixteen defaults with the service (not awaited). Awake calls it.
    void SetDefaults();

    // Starts the fetch and returns at once; see the header comment for when the callback runs.
    void Fetch(std::function<void()> endCallBack);

    // The callback of the latest Fetch; may be empty.
    std::function<void()> FetchEnd;

    bool isDebugBuild() const { return isDebugBuild_; }
    std::string typeName() const override { return "FirebaseRemoteConfigVariables"; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void StartNormalFetch();
    void StartDebugFetch();

    bool isDebugBuild_ = false;
};

}  // namespace Tavrek::Helper::Firebase
