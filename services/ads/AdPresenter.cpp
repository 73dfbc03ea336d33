// [SECTION] Building blocks
// [SECTION] Banners
// [SECTION] Full-screen ads
#include "services/ads/AdPresenter.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/loop/Engine.h"
#include "engine/platform/Screen.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerRaycaster.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRect.h"
#include "services/ads/AdArt.h"

namespace services::ads {

// ---------------------------------------------------------------------------------------------
// [SECTION] Building blocks

namespace {

using engine::Color;
using engine::Rect;
using engine::SceneObject;

constexpr Color kInk{0.13f, 0.15f, 0.18f, 1};
constexpr Color kMuted{0.38f, 0.42f, 0.47f, 1};
// The same blue as the {26, 115, 232} of the drawn buttons, here as fractions of 1 (26 / 255 =
// 0.10).
constexpr Color kBlue{0.10f, 0.45f, 0.91f, 1};
constexpr Color kBackdrop{0.09f, 0.10f, 0.12f, 1};

// Whole pixels for texture and font sizes, at least 1 so that a tiny layout never asks for an
// empty one.
int Px(float value) {
    return std::max(1, static_cast<int>(std::lround(value)));
}

// An element at `r` (pixels, relative to the parent's bottom-left corner).
SceneObject& Box(SceneObject& parent, const std::string& name, Rect r) {
    SceneObject& object = SceneObject::Create(name, &parent);
    auto& rect = object.AddComponent<engine::UiRect>();
    // Anchors and pivot all sit at the bottom-left corner, so the position is that corner and
    // sizeDelta is the plain size. The progress bar relies on this: changing its width moves just
    // the right edge.
    rect.anchorMin = {0, 0};
    rect.anchorMax = {0, 0};
    rect.pivot = {0, 0};
    rect.anchoredPosition = {r.x, r.y};
    rect.sizeDelta = {r.width, r.height};
    return object;
}

// Without a texture the sprite stays unset and the colour alone describes the area, as for the
// backdrop and the progress bar. Pictures do not take taps by default; a caller that needs them
// turns raycastTarget on afterwards.
engine::Image& Picture(SceneObject& parent, const std::string& name, Rect r,
                       std::shared_ptr<engine::Texture> texture, Color color = Color::White()) {
    auto& image = Box(parent, name, r).AddComponent<engine::Image>();
    if (texture) image.sprite = engine::Sprite::FromTexture(std::move(texture), name);
    image.color = color;
    image.raycastTarget = false;
    return image;
}

engine::Text& Words(SceneObject& parent, const std::string& name, Rect r, const std::string& text,
                    float size, Color color,
                    engine::TextAnchor alignment = engine::TextAnchor::MiddleLeft) {
    auto& label = Box(parent, name, r).AddComponent<engine::Text>();
    label.text = text;
    label.fontSize = Px(size);
    label.color = color;
    label.alignment = alignment;
    label.wrap = false;
    label.raycastTarget = false;
    return label;
}

// The yellow "Test Ad" tag every test ad carries, with its top-left corner at (x, top).
void Badge(SceneObject& parent, float x, float top, float height) {
    const float width = height * 3.4f;
    auto& badge = Picture(
        parent, "AdsBadge", {x, top - height, width, height},
        art::RoundedBox(Px(width), Px(height), height * 0.2f, {255, 214, 79, 255}), Color::White());
    Words(badge.sceneObject(), "AdsBadgeText", {0, 0, width, height}, "Test Ad", height * 0.62f,
          kInk, engine::TextAnchor::MiddleCenter);
}

// A canvas in the persistent scene, so that loading another scene does not take the ad away. The
// constant scale of 1 makes one UI unit one screen pixel, which all the layout below and the
// texture sizes count on.
SceneObject& MakeCanvas(const char* name, int sortOrder) {
    SceneObject& object = engine::SceneManager::persistentScene().CreateObject(name);
    auto& canvas = object.AddComponent<engine::Canvas>();
    canvas.sortOrder = sortOrder;
    canvas.scaleMode = engine::Canvas::ScaleMode::ConstantPixelSize;
    canvas.scaleFactor = 1;
    object.AddComponent<engine::PointerRaycaster>();
    return object;
}

}  // namespace

AdPresenter::AdPresenter(Actions actions) : actions_(std::move(actions)) {}

// Once the engine is gone its objects are gone too, so there is nothing left to destroy.
AdPresenter::~AdPresenter() {
    if (!engine::Engine::exists()) return;
    if (SceneObject* o = bannerCanvas_.get()) engine::Destroy(o);
    if (SceneObject* o = fullScreen_.get()) engine::Destroy(o);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Banners

Rect AdPresenter::BannerRect(AdSize size, AdPosition position, float scale, Rect safe) {
    const float width = static_cast<float>(size.width) * scale;
    const float height = static_cast<float>(size.height) * scale;
    // Rounded to a whole pixel so the picture is not smeared between columns. A 320 x 50 dp banner
    // at scale 3 in a safe area 1080 wide starting at 0 is 960 x 150, so x = (1080 - 960) / 2 =
    // 60.
    const float x = std::round(safe.x + (safe.width - width) * 0.5f);
    const float y = position == AdPosition::Bottom ? safe.y : safe.y + safe.height - height;
    return {x, y, width, height};
}

// Made on first use and made again if the object has been destroyed meanwhile, so the result is
// not null.
SceneObject* AdPresenter::BannerCanvas() {
    if (SceneObject* canvas = bannerCanvas_.get()) return canvas;
    bannerCanvas_ = &MakeCanvas(kBannerCanvas, kBannerSortOrder);
    return bannerCanvas_.get();
}

// Unit, size, position, scale and the safe area count only when the banner is built. Later calls
// for the same id just show or hide it; to change its look or place, call RemoveBanner first.
// Hiding a banner that was never built creates nothing, and one whose object has died is built
// anew.
void AdPresenter::SetBanner(uint64_t ad, const std::string& unit, AdSize size, AdPosition position,
                            float scale, bool onScreen) {
    auto found = banners_.find(ad);
    SceneObject* banner = found != banners_.end() ? found->second.get() : nullptr;
    if (!banner) {
        if (!onScreen) return;
        const Rect r = BannerRect(size, position, scale, engine::Screen::safeArea());
        const float w = r.width, h = r.height;
        SceneObject& canvas = *BannerCanvas();
        auto& back = Picture(canvas, "AdsBanner" + std::to_string(ad), r,
                             art::RoundedBox(Px(w), Px(h), 0, {246, 247, 249, 255},
                                             {196, 201, 209, 255}, std::max(1.0f, scale)));
        back.raycastTarget = true;
        SceneObject& object = back.sceneObject();
        auto& button = object.AddComponent<engine::Button>();
        // The listener owns copies of the callback and the id and does not refer to the presenter,
        // so it stays valid for as long as the button lives.
        if (actions_.bannerTapped)
            button.onClick.AddListener([tapped = actions_.bannerTapped, ad] { tapped(ad); });

        const float pad = h * 0.14f;
        const float icon = h - 2 * pad;
        Picture(object, "AdsIcon", {pad, pad, icon, icon}, art::Icon(Px(icon)));
        const float ctaWidth = std::min(w * 0.22f, h * 1.5f);
        const float ctaHeight = h * 0.46f;
        auto& cta = Picture(
            object, "AdsOpen", {w - pad - ctaWidth, (h - ctaHeight) * 0.5f, ctaWidth, ctaHeight},
            art::RoundedBox(Px(ctaWidth), Px(ctaHeight), ctaHeight * 0.5f, {26, 115, 232, 255}));
        Words(cta.sceneObject(), "AdsOpenText", {0, 0, ctaWidth, ctaHeight}, "OPEN",
              ctaHeight * 0.42f, Color::White(), engine::TextAnchor::MiddleCenter);
        const float textX = pad * 2 + icon;
        const float textWidth = std::max(1.0f, w - textX - ctaWidth - pad * 2);
        // The column of texts: the tag, the headline, the unit.
        const float tag = h * 0.2f;
        Badge(object, textX, h - pad * 0.6f, tag);
        // The texts do not wrap: on a tall banner (90 dp on a narrow phone) the size the height
        // allows would run under the button, so the width caps it (about 0.6 em a letter).
        const std::string headline = "Emulated test banner";
        // For a 1080 x 270 banner textWidth is 496.8. The headline has 20 letters, so the cap is
        // 496.8 / 12 = 41.4 and wins over the wanted 62.1. Counting an empty text as one letter
        // avoids a division by zero.
        const auto fitting = [textWidth](float wanted, const std::string& text) {
            return std::min(
                wanted,
                textWidth / (0.6f * static_cast<float>(std::max<std::size_t>(text.size(), 1))));
        };
        Words(object, "AdsHeadline", {textX, h * 0.36f, textWidth, h * 0.3f}, headline,
              fitting(h * 0.23f, headline), kInk);
        Words(object, "AdsUnit", {textX, h * 0.1f, textWidth, h * 0.26f}, unit,
              fitting(h * 0.16f, unit), kMuted);
        banners_[ad] = &object;
        banner = &object;
    }
    if (banner->activeSelf() != onScreen) banner->SetActive(onScreen);
}

// An unknown id is ignored. The entry goes at once, so a following SetBanner with the same id
// builds a new banner.
void AdPresenter::RemoveBanner(uint64_t ad) {
    auto found = banners_.find(ad);
    if (found == banners_.end()) return;
    if (SceneObject* banner = found->second.get()) engine::Destroy(banner);
    banners_.erase(found);
}

// Tells whether the banner itself is switched on; a full-screen ad lying over it makes no
// difference.
bool AdPresenter::bannerOnScreen(uint64_t ad) const {
    auto found = banners_.find(ad);
    if (found == banners_.end()) return false;
    SceneObject* banner = found->second.get();
    return banner && banner->activeSelf();
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Full-screen ads

void AdPresenter::OpenFullScreen(uint64_t ad, AdFormat format, const std::string& unit,
                                 float scale) {
    // One full-screen ad at a time: an ad still up is closed without calling any action. This must
    // come first, since it also clears the references that are filled below.
    CloseFullScreen();
    const Rect safe = engine::Screen::safeArea();
    const float screenW = static_cast<float>(engine::Screen::width());
    const float screenH = static_cast<float>(engine::Screen::height());
    const float dp = std::max(scale, 0.5f);

    SceneObject& root = MakeCanvas(kFullScreenCanvas, kFullScreenSortOrder);
    fullScreen_ = &root;
    fullScreenAd_ = ad;
    // Takes every tap that is not the close or the learn-more button.
    auto& backdrop = Picture(root, "AdsBackdrop", {0, 0, screenW, screenH}, nullptr, kBackdrop);
    backdrop.raycastTarget = true;

    const float cardW = std::min(safe.width * 0.86f, 420 * dp);
    const float cardH = std::min(safe.height * 0.7f, cardW * 1.22f);
    const float cardX = safe.x + (safe.width - cardW) * 0.5f;
    const float cardY = safe.y + (safe.height - cardH) * 0.5f;
    auto& cardImage = Picture(root, "AdsCard", {cardX, cardY, cardW, cardH},
                              art::RoundedBox(Px(cardW), Px(cardH), 14 * dp, {255, 255, 255, 255}));
    SceneObject& card = cardImage.sceneObject();

    const float pad = 16 * dp;
    const float pictureH = cardH * 0.48f;
    Picture(card, "AdsPicture", {pad, cardH - pad - pictureH, cardW - 2 * pad, pictureH},
            art::Landscape(Px(cardW - 2 * pad), Px(pictureH)));
    Badge(card, pad + 8 * dp, cardH - pad - 8 * dp, 18 * dp);

    const bool rewarded = format == AdFormat::RewardedVideo;
    // y is the bottom edge of the current line and moves down from the picture. With dp 3 and a
    // 1080 x 2000 safe area the card is 928.8 x 1133.1 and the picture 543.9 high, so the title
    // lies at 415.2, the unit at 343.2, the status at 253.2 and the progress bar at 217.2, above
    // the button's top at 180.
    float y = cardH - pad - pictureH - 12 * dp - 30 * dp;
    Words(card, "AdsTitle", {pad, y, cardW - 2 * pad, 30 * dp},
          rewarded ? "Rewarded test ad" : "Interstitial test ad", 22 * dp, kInk);
    y -= 24 * dp;
    Words(card, "AdsUnit", {pad, y, cardW - 2 * pad, 20 * dp}, unit, 13 * dp, kMuted);
    y -= 30 * dp;
    status_ = &Words(
        card, kStatus, {pad, y, cardW - 2 * pad, 24 * dp},
        rewarded ? "Watch to the end to earn the reward" : "Emulated network: close it at any time",
        14 * dp, kMuted);
    if (rewarded) {
        y -= 12 * dp;
        // Kept as the full length for SetStatus; the fill itself starts at width 0. An
        // interstitial has no bar, so progress_ stays null for it.
        progressWidth_ = cardW - 2 * pad;
        Picture(card, "AdsProgressTrack", {pad, y, progressWidth_, 6 * dp}, nullptr,
                {0.88f, 0.90f, 0.93f, 1});
        auto& fill = Picture(card, "AdsProgressFill", {pad, y, 0, 6 * dp}, nullptr, kBlue);
        progress_ = fill.sceneObject().GetComponent<engine::UiRect>();
    }

    const float buttonH = 44 * dp;
    const float buttonW = cardW - 2 * pad;
    auto& learn =
        Picture(card, kLearnMoreButton, {pad, pad, buttonW, buttonH},
                art::RoundedBox(Px(buttonW), Px(buttonH), buttonH * 0.5f, {26, 115, 232, 255}));
    learn.raycastTarget = true;
    auto& learnButton = learn.sceneObject().AddComponent<engine::Button>();
    if (actions_.learnMoreTapped)
        learnButton.onClick.AddListener([tapped = actions_.learnMoreTapped, ad] { tapped(ad); });
    Words(learn.sceneObject(), "AdsLearnMoreText", {0, 0, buttonW, buttonH}, "Learn more", 16 * dp,
          Color::White(), engine::TextAnchor::MiddleCenter);

    // Last, so it lies over everything else.
    const float closeSize = 36 * dp;
    const float margin = 10 * dp;
    auto& close = Picture(root, kCloseButton,
                          {safe.x + safe.width - margin - closeSize,
                           safe.y + safe.height - margin - closeSize, closeSize, closeSize},
                          art::CloseGlyph(Px(closeSize)));
    close.raycastTarget = true;
    auto& closeButton = close.sceneObject().AddComponent<engine::Button>();
    if (actions_.closeTapped)
        closeButton.onClick.AddListener([tapped = actions_.closeTapped, ad] { tapped(ad); });
}

// Does nothing once the ad is closed, and skips the bar for an interstitial. With a full length of
// 832.8, a progress of 0.25 makes the bar 208.2 wide; values outside 0..1 are clamped so it never
// leaves its track.
void AdPresenter::SetStatus(const std::string& text, float progress) {
    if (engine::Text* status = status_.get()) status->text = text;
    if (engine::UiRect* bar = progress_.get())
        bar->sizeDelta.x = progressWidth_ * std::clamp(progress, 0.0f, 1.0f);
}

// May be called with no ad up. The references are cleared here because the objects live on until
// the end of the frame: without that, fullScreenAd would still report the ad and SetStatus would
// write to a dying label.
void AdPresenter::CloseFullScreen() {
    if (SceneObject* root = fullScreen_.get()) {
        // Off at once (it may not take another tap this frame), gone at the end of the frame.
        root->SetActive(false);
        engine::Destroy(root);
    }
    fullScreen_ = nullptr;
    status_ = nullptr;
    progress_ = nullptr;
    fullScreenAd_.reset();
}

// Asks the canvas reference first: if the object was destroyed elsewhere, fullScreenAd_ still
// holds the old id, which must not be reported.
std::optional<uint64_t> AdPresenter::fullScreenAd() const {
    return fullScreen_ ? fullScreenAd_ : std::nullopt;
}

}  // namespace services::ads
