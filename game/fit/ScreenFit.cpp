/*
 * Turns screen measurements into normalised anchors and a camera factor. BannerBand returns
 * pixels, the unit FitGameArea expects for its band, its safe area and the screen size. The
 * results depend on the arguments and the banner switch alone.
 */
#include "game/fit/ScreenFit.h"

#include <algorithm>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/TextForms.h"
#include "game/ads/GoogleMobileAdsClient.h"
#include "game/remoteconfig/FirebaseRemoteConfigVariables.h"

namespace Tavrek::Fyndle17 {

bool BannerOn() {
    return Tavrek::Helper::Firebase::FirebaseRemoteConfigVariables::Banner_on();
}

float BannerBand(const Tavrek::Helper::Ads::GoogleMobileAdsClient& ads) {
    return BannerOn()
               ? (ads.bannerHeightInPixels + ads.bannerMarginPixels) + ads.safeAreaOffsetPixels
               : 0.0f;
}

GameArea FitGameArea(engine::Rect safeArea, int32_t w, int32_t h, float band) {
    const float width = static_cast<float>(w);
    const float height = static_cast<float>(h);
    // The larger bottom edge wins instead of the sum, because BannerBand already includes the
    // safe-area offset. With safeArea.y 100, a band of 250 and a height of 2000, the area starts
    // at 250, anchor 0.125.
    const engine::Vec2 lowerLeft{safeArea.x, std::max(safeArea.y, band)};
    const engine::Vec2 upperRight{safeArea.x + safeArea.width, safeArea.y + safeArea.height};
    return {band / height,
            {lowerLeft.x / width, lowerLeft.y / height},
            {upperRight.x / width, upperRight.y / height}};
}

float WorldCameraFactor(int32_t w, int32_t h, float baseWidth, float baseHeight) {
    // Design aspect over screen aspect: a 1000x2000 design on a 1000x2500 screen gives 1.25, while
    // 1000x1500 gives 0.75, raised to 1.
    return std::max(static_cast<float>(h) / baseHeight * (baseWidth / static_cast<float>(w)), 1.0f);
}

void LogGameArea(const GameArea& area) {
    const auto point = [](const char* name, engine::Vec2 v) {
        engine::Log::Info(std::string(name) + ":(" + engine::FormatFloat(v.x) + "," +
                          engine::FormatFloat(v.y) + ")");
    };
    point("fitRectAnchorMin", area.anchorMin);
    point("fitRectAnchorMax", area.anchorMax);
}

}  // namespace Tavrek::Fyndle17
