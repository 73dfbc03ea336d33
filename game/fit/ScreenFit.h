// ScreenFit: the arithmetic of the game area and of the world camera, apart from the objects
// that hold their results (the game manager's anchors, the fitting components).
//
// - BannerBand: the height at the bottom of the screen that the ads client's banner, its
//   margin and the bottom inset take while the banner is on (BannerOn); 0 without the banner.
// - FitGameArea: the safe area less that band, in normalised screen coordinates (0..1, origin
//   bottom-left), with the band's share of the screen height.
// - WorldCameraFactor: how much the world camera's size grows so that the full design width
//   stays visible on a screen narrower than the design aspect (never below 1).
// - LogGameArea: the two debug lines "fitRectAnchorMin:(x,y)" and "fitRectAnchorMax:(x,y)".
//
// Pure functions but for BannerOn (reads the remote configuration) and LogGameArea (writes the
// log). All arithmetic is in float. Main thread only for those two.
#pragma once

#include <cstdint>

#include "engine/core/Math.h"

namespace Tavrek::Helper::Ads {
class GoogleMobileAdsClient;
}

namespace Tavrek::Fyndle17 {

struct GameArea {
    float viewportHeightRatio = 0;
    engine::Vec2 anchorMin{0, 0};
    engine::Vec2 anchorMax{1, 1};
};

// The remote configuration's Banner_on (its default without the holder).
bool BannerOn();
float BannerBand(const Tavrek::Helper::Ads::GoogleMobileAdsClient& ads);
GameArea FitGameArea(engine::Rect safeArea, int32_t w, int32_t h, float band);
float WorldCameraFactor(int32_t w, int32_t h, float baseWidth, float baseHeight);
void LogGameArea(const GameArea& area);

}  // namespace Tavrek::Fyndle17
