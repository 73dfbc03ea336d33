// AdTypes: the values that go into and come out of the ad service: banner sizes and
// positions, ad requests, the request configuration, load errors and rewards.
//
// Sizes are in density-independent units (dp); MobileAds::DeviceScale() turns them into screen
// pixels. Fixed sizes are plain values; the adaptive and the smart size depend on the device
// and come from the network (MobileAds::PortraitAnchoredAdaptiveBannerSize, SmartBannerSize),
// which applies the rule of BannerSizeRule below.
//
// Plain values: any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace services::ads {

enum class AdFormat { Banner, Interstitial, RewardedVideo };
// "banner", "interstitial", "rewarded": the middle word of the ads.* trace events.
std::string_view ToString(AdFormat format);

enum class AdPosition { Top, Bottom };
std::string_view ToString(AdPosition position);

struct AdSize {
    enum class Type { Fixed, AnchoredAdaptive, Smart };
    Type type = Type::Fixed;
    int width = 320;  // dp
    int height = 50;  // dp

    // The standard 320 x 50 banner.
    static AdSize Banner() { return {}; }
    static AdSize Fixed(int width, int height) { return {Type::Fixed, width, height}; }

    bool valid() const { return width > 0 && height > 0; }
    friend bool operator==(const AdSize&, const AdSize&) = default;
};
std::string_view ToString(AdSize::Type type);
// "anchoredAdaptive 411x62"
std::string ToString(const AdSize& size);

// What the adaptive and smart sizes are made of: the screen in pixels and its scale.
struct DeviceMetrics {
    int widthPixels = 0;
    int heightPixels = 0;
    float scale = 1;  // pixels per dp
};

// The sizes the network gives for this device (documented in docs/ads.md):
//   portrait anchored adaptive, for a width w dp (> 0): w wide, and as high as
//       clamp(round(w * 0.15), 50, 90) dp, never more than 15 % of the screen's height in dp
//       (but at least 50): 320 -> 50, 360 -> 54, 411 -> 62, 600 and wider -> 90. A width of 0
//       or less gives an invalid size (loading it fails with an invalid request).
//   smart: the screen's full width in dp; 50 dp high on screens up to 720 dp high, 90 above.
struct BannerSizeRule {
    static AdSize PortraitAnchoredAdaptive(int widthDp, const DeviceMetrics& device);
    static AdSize Smart(const DeviceMetrics& device);
};

// Settings that hold for every later request of the process.
struct RequestConfiguration {
    // Treat the requests as coming from an app directed at children (no personalised ads).
    // Empty: not said either way.
    std::optional<bool> tagForChildDirectedTreatment;
    friend bool operator==(const RequestConfiguration&, const RequestConfiguration&) = default;
};

// One ad request. Built once, then passed by value to a load.
class AdRequest {
  public:
    class Builder {
      public:
        // Devices that get test ads; added one by one, duplicates kept as given.
        Builder& AddTestDevice(std::string deviceId);
        AdRequest Build() const;

      private:
        std::vector<std::string> testDevices_;
    };

    AdRequest() = default;
    const std::vector<std::string>& testDevices() const { return testDevices_; }
    friend bool operator==(const AdRequest&, const AdRequest&) = default;

  private:
    std::vector<std::string> testDevices_;
};

// Why a load failed. The numbers are the network's own and are written in the trace.
enum class AdErrorCode { InternalError = 0, InvalidRequest = 1, NetworkError = 2, NoFill = 3 };
std::string_view ToString(AdErrorCode code);

struct AdFailedToLoadEventArgs {
    AdErrorCode code = AdErrorCode::InternalError;
    // For logs: "No fill", "Network error", ... (docs/ads.md lists them).
    std::string message;
};

struct Reward {
    double amount = 0;
    std::string type;
};

// Given to the completion of MobileAds::Initialize.
struct InitializationStatus {
    bool ready = true;
    std::string description;
};

}  // namespace services::ads
