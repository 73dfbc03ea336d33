// AdPresenter: what the emulated network puts on the screen: banners in their band and the
// full-screen ads (interstitial, rewarded video) over everything, as UI objects of the
// persistent scene, so they are drawn by the ordinary draw pass, hit by the ordinary pointer
// input and found by the automation protocol like any other object.
//
// Objects (names are fixed; tests and automation find them by name):
//   "AdsBannerCanvas"      canvas, sort order 30000, takes input; one child per banner:
//     "AdsBanner<id>"        the banner's picture at its place (see BannerRect); a tap on it
//                            calls Actions::bannerTapped
//   "AdsFullScreenCanvas"  canvas, sort order 32000, takes input; present while a full-screen
//                          ad is up. Its backdrop covers the whole screen and takes every tap,
//                          so nothing beneath it is reached.
//     ".../AdsCloseButton"   the close button (top right of the safe area): Actions::closeTapped
//     ".../AdsLearnMoreButton"                                           Actions::learnMoreTapped
//     ".../AdsStatus"        the rewarded video's countdown and reward line
// Sizes are in screen pixels; texts and margins scale with the device scale.
//
// Main thread only; needs an engine. Objects vanish with the engine; the presenter then only
// forgets them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "services/ads/AdTypes.h"

namespace engine {
class SceneObject;
class Text;
class UiRect;
}  // namespace engine

namespace services::ads {

class AdPresenter {
  public:
    static constexpr const char* kBannerCanvas = "AdsBannerCanvas";
    static constexpr const char* kFullScreenCanvas = "AdsFullScreenCanvas";
    static constexpr const char* kCloseButton = "AdsCloseButton";
    static constexpr const char* kLearnMoreButton = "AdsLearnMoreButton";
    static constexpr const char* kStatus = "AdsStatus";
    static constexpr int kBannerSortOrder = 30000;
    static constexpr int kFullScreenSortOrder = 32000;

    struct Actions {
        std::function<void(uint64_t ad)> bannerTapped;
        std::function<void(uint64_t ad)> closeTapped;
        std::function<void(uint64_t ad)> learnMoreTapped;
    };

    explicit AdPresenter(Actions actions);
    ~AdPresenter();
    AdPresenter(const AdPresenter&) = delete;
    AdPresenter& operator=(const AdPresenter&) = delete;

    // Where a banner of `size` at `position` lies: centred in the safe area, at its bottom (or
    // top), size in dp times `scale`. Screen pixels, origin bottom left.
    static engine::Rect BannerRect(AdSize size, AdPosition position, float scale,
                                   engine::Rect safeArea);

    // Puts the banner on screen (made on first use) or takes it off; Remove forgets it.
    void SetBanner(uint64_t ad, const std::string& unit, AdSize size, AdPosition position,
                   float scale, bool onScreen);
    void RemoveBanner(uint64_t ad);
    bool bannerOnScreen(uint64_t ad) const;

    void OpenFullScreen(uint64_t ad, AdFormat format, const std::string& unit, float scale);
    // The rewarded video's line under the picture, and its progress bar (0..1).
    void SetStatus(const std::string& text, float progress);
    void CloseFullScreen();
    std::optional<uint64_t> fullScreenAd() const;

  private:
    engine::SceneObject* BannerCanvas();

    Actions actions_;
    engine::Ref<engine::SceneObject> bannerCanvas_;
    std::map<uint64_t, engine::Ref<engine::SceneObject>> banners_;
    engine::Ref<engine::SceneObject> fullScreen_;
    engine::Ref<engine::Text> status_;
    engine::Ref<engine::UiRect> progress_;
    float progressWidth_ = 0;
    std::optional<uint64_t> fullScreenAd_;
};

}  // namespace services::ads
