// BuildSettings: what differs from one build of the game to the next, read from one JSON file
// at start (config/settings.json; docs/settings.md lists every member and its default).
//
// - The maker's web site (scheme and host, no trailing slash), which the access log is sent to,
//   and the home address the more-apps button opens (empty: the site followed by "/").
// - The app's store package identifier (its store page is built from it).
// - Where the remote configuration is fetched from: an http(s):// address, a file:// address or
//   a path (relative paths are taken from the settings file's folder); empty: no source, every
//   fetch that has to reach it fails and the game reads its defaults.
// - Where analytics are uploaded (empty: they stay in the local log).
// - Whether the hourly access log goes to the maker's site at all.
// - Test mode: the game manager's switch for the debug log and the test fetch; the app copies it
//   there before anything reads it, so for the game it is as fixed as a compiled constant.
// - Whether the parental gate asks its question before every way out of the app.
// - The ad network's app id, unit ids and test devices, for the ads code, and how the app's
//   emulated network behaves (fill, latency, failures).
//
// Reading is strict (engine::json::Read): a member of the wrong type fails the load with a
// message naming it; a missing member keeps its default; unknown members are ignored. Load also
// checks the forms the rest of the game relies on (an address that is an address, a package
// identifier that is one) so a bad file is refused at start rather than at the first click.
//
// Ownership and threading: Current() is the process-wide copy. The app loads it on the main
// thread before the engine boots and before any service thread starts; from then on it is
// read-only and may be read from any thread. Replacing it (Load, SetCurrent, Reset) while
// other threads read it is a caller's mistake; tests do it between runs.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "services/ads/NetworkEmulation.h"

namespace Tavrek::Fyndle17 {

struct AdNetworkSettings {
    std::string appId = "example-ads-app-id";
    std::string bannerUnitIdJa = "example-banner-unit-ja";
    std::string bannerUnitIdOther = "example-banner-unit-en";
    // The network's own sample units, used when the remote configuration asks for test ads.
    std::string sampleBannerUnitId = "example-sample-banner-unit";
    std::string interstitialUnitIdJa = "example-interstitial-unit-ja";
    std::string interstitialUnitIdOther = "example-interstitial-unit-en";
    std::string sampleInterstitialUnitId = "example-sample-interstitial-unit";
    // The rewarded video's unit (nothing loads one yet).
    std::string rewardedUnitId = "unexpected_platform";
    // Named in every banner request.
    std::vector<std::string> testDevices;
    // Ids of testDevices that interstitial (and rewarded) requests leave out.
    std::vector<std::string> testDevicesNotForInterstitials;
    // How the app's emulated ad network behaves (services/ads/NetworkEmulation.h).
    services::ads::NetworkEmulation emulation;

    // testDevices without testDevicesNotForInterstitials, in order.
    std::vector<std::string> InterstitialTestDevices() const;

    void Fields(auto& f) {
        f("appId", appId);
        f("bannerUnitIdJa", bannerUnitIdJa);
        f("bannerUnitIdOther", bannerUnitIdOther);
        f("sampleBannerUnitId", sampleBannerUnitId);
        f("interstitialUnitIdJa", interstitialUnitIdJa);
        f("interstitialUnitIdOther", interstitialUnitIdOther);
        f("sampleInterstitialUnitId", sampleInterstitialUnitId);
        f("rewardedUnitId", rewardedUnitId);
        f("testDevices", testDevices);
        f("testDevicesNotForInterstitials", testDevicesNotForInterstitials);
        f("emulation", emulation);
    }
};

class BuildSettings {
  public:
    std::string makerSiteUrl = "http://www.example.com";
    std::string moreAppsUrl;
    std::string storePackageId = "com.example.fyndle17";
    std::string remoteConfigSource;
    std::string analyticsUploadUrl;
    bool accessLog = true;
    bool testMode = false;
    // Every way out of the app (more apps, sharing, the store, an announcement's address) first
    // asks the grown-up's question of the parental gate (game/title/ParentalGate.h).
    bool parentalGate = false;
    AdNetworkSettings ads;

    void Fields(auto& f) {
        f("makerSiteUrl", makerSiteUrl);
        f("moreAppsUrl", moreAppsUrl);
        f("storePackageId", storePackageId);
        f("remoteConfigSource", remoteConfigSource);
        f("analyticsUploadUrl", analyticsUploadUrl);
        f("accessLog", accessLog);
        f("testMode", testMode);
        f("parentalGate", parentalGate);
        f("ads", ads);
    }

    // The address the more-apps button starts from: moreAppsUrl, or the site followed by "/".
    std::string MoreAppsHomeUrl() const;

    // Reads settings from JSON text over the defaults and checks them. Relative
    // remoteConfigSource paths are resolved against `baseFolder` (when it is not empty). On
    // failure `out` is unchanged and `error` says what was wrong.
    static bool Parse(std::string_view text, BuildSettings& out, std::string& error,
                      const std::filesystem::path& baseFolder = {});
    // Reads the file and, when it is valid, makes it Current(). On failure Current() is unchanged
    // and `error` names the file and the fault.
    static bool Load(const std::filesystem::path& path, std::string& error);

    static const BuildSettings& Current();
    static void SetCurrent(BuildSettings settings);
    // Back to the compiled defaults (tests).
    static void Reset();
};

}  // namespace Tavrek::Fyndle17
