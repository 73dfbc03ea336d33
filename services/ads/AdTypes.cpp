/*
 * Computes the banner sizes that depend on the device, builds ad requests, and gives the service's
 * enum values and sizes their text for traces and messages. Both size rules work in dp, for which
 * the screen's pixels are divided by the device scale. A builder collects test devices until Build
 * copies them into a request; the other functions keep no state between calls.
 */
#include "services/ads/AdTypes.h"

#include <algorithm>
#include <cmath>

namespace services::ads {

std::string_view ToString(AdFormat format) {
    switch (format) {
        case AdFormat::Banner:
            return "banner";
        case AdFormat::Interstitial:
            return "interstitial";
        case AdFormat::RewardedVideo:
            return "rewarded";
    }
    return "banner";
}

std::string_view ToString(AdPosition position) {
    return position == AdPosition::Top ? "top" : "bottom";
}

std::string_view ToString(AdSize::Type type) {
    switch (type) {
        case AdSize::Type::Fixed:
            return "fixed";
        case AdSize::Type::AnchoredAdaptive:
            return "anchoredAdaptive";
        case AdSize::Type::Smart:
            return "smart";
    }
    return "fixed";
}

std::string ToString(const AdSize& size) {
    return std::string(ToString(size.type)) + " " + std::to_string(size.width) + "x" +
           std::to_string(size.height);
}

namespace {
int ScreenDp(int pixels, float scale) {
    // The fraction is cut off, not rounded: 1080 pixels at scale 2.625 give 411 dp. A scale of 0
    // or less leaves the pixels as they are, which also avoids dividing by zero.
    return scale > 0 ? static_cast<int>(static_cast<float>(pixels) / scale) : pixels;
}
}  // namespace

AdSize BannerSizeRule::PortraitAnchoredAdaptive(int widthDp, const DeviceMetrics& device) {
    if (widthDp <= 0) return {AdSize::Type::AnchoredAdaptive, widthDp, 0};
    int height = std::clamp(static_cast<int>(std::lround(widthDp * 0.15)), 50, 90);
    const int screenHeightDp = ScreenDp(device.heightPixels, device.scale);
    // The cap matters on low screens: at 400 dp high it is 60, so a width of 600 gets 60 instead
    // of 90. At 300 dp it would be 45 and is raised to 50. An unknown screen height (0) applies no
    // cap.
    if (screenHeightDp > 0) height = std::min(height, std::max(50, screenHeightDp * 15 / 100));
    return {AdSize::Type::AnchoredAdaptive, widthDp, height};
}

AdSize BannerSizeRule::Smart(const DeviceMetrics& device) {
    const int heightDp = ScreenDp(device.heightPixels, device.scale);
    return {AdSize::Type::Smart, ScreenDp(device.widthPixels, device.scale),
            heightDp > 720 ? 90 : 50};
}

AdRequest::Builder& AdRequest::Builder::AddTestDevice(std::string deviceId) {
    testDevices_.push_back(std::move(deviceId));
    return *this;
}

AdRequest AdRequest::Builder::Build() const {
    AdRequest request;
    // A copy, so the builder can go on adding devices without changing requests already built.
    request.testDevices_ = testDevices_;
    return request;
}

std::string_view ToString(AdErrorCode code) {
    switch (code) {
        case AdErrorCode::InternalError:
            return "internalError";
        case AdErrorCode::InvalidRequest:
            return "invalidRequest";
        case AdErrorCode::NetworkError:
            return "networkError";
        case AdErrorCode::NoFill:
            return "noFill";
    }
    return "internalError";
}

}  // namespace services::ads
