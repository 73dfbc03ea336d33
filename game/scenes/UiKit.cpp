/*
 * Assembles menu elements from scene objects, each given a rectangle and then the component that
 * draws or reacts. Most helpers go through Box, which creates the child and applies its Place, and
 * the richer ones build on the simpler: Backdrop on Picture, Words on Label. They return
 * references to the new object or component so that a caller can adjust it further.
 */
#include "game/scenes/UiKit.h"

#include <system_error>
#include <utility>

#include "engine/platform/Screen.h"
#include "game/fit/UguiFitRectTransform.h"
#include "game/fit/UguiTextAdjuster.h"

namespace Tavrek::Fyndle17::UiKit {

// The aspect ratios are compared by cross-multiplying, which needs no division. A 1536 x 2048
// tablet gives 2949120 > 2211840 and matches height alone, so the canvas stays 1920 units tall; a
// 1080 x 2400 phone gives 2073600 < 2592000 and matches halfway. A screen of exactly the reference
// shape counts as not wider. The choice is made once, when the canvas is created.
engine::Canvas& MakeCanvas(engine::SceneObject& object, int sortOrder) {
    auto& canvas = object.AddComponent<engine::Canvas>();
    canvas.sortOrder = sortOrder;
    canvas.scaleMode = engine::Canvas::ScaleMode::ScaleWithScreenSize;
    canvas.referenceResolution = kReferenceResolution;
    // Screens wider than the reference (tablets) scale by their height alone: what is left
    // of it above the banner band still holds every screen's layout.
    const bool wider = static_cast<float>(engine::Screen::width()) * kReferenceResolution.y >
                       static_cast<float>(engine::Screen::height()) * kReferenceResolution.x;
    canvas.matchWidthOrHeight = wider ? 1.0f : 0.5f;
    return canvas;
}

engine::UiRect& AddRect(engine::SceneObject& object, const Place& place) {
    auto& rect = object.AddComponent<engine::UiRect>();
    rect.anchorMin = place.anchorMin;
    rect.anchorMax = place.anchorMax;
    rect.anchoredPosition = place.position;
    // With both anchors on one point this is the size itself; with stretched anchors it is added
    // to the anchored span, which is why Fill passes zero.
    rect.sizeDelta = place.size;
    return rect;
}

engine::SceneObject& Box(engine::SceneObject& parent, const std::string& name, const Place& place) {
    engine::SceneObject& object = engine::SceneObject::Create(name, &parent);
    AddRect(object, place);
    return object;
}

engine::SceneObject& FitArea(engine::SceneObject& canvasObject) {
    engine::SceneObject& fit = Box(canvasObject, "FitArea", Fill());
    fit.AddComponent<UguiFitRectTransform>();
    return fit;
}

engine::SceneObject& BannerArea(engine::SceneObject& canvasObject) {
    engine::SceneObject& band = Box(canvasObject, "BannerArea", Fill());
    band.AddComponent<UguiBannerRectTransform>();
    return band;
}

engine::Image& Picture(engine::SceneObject& parent, const std::string& name, const Place& place,
                       engine::SpritePtr sprite, engine::Color color) {
    auto& image = Box(parent, name, place).AddComponent<engine::Image>();
    image.sprite = std::move(sprite);
    image.color = color;
    // This tests image.sprite because the parameter has been moved from. Without a sprite there is
    // no aspect to keep, and the colour fills the whole box.
    image.preserveAspect = image.sprite != nullptr;
    image.raycastTarget = false;
    return image;
}

engine::Image& Backdrop(engine::SceneObject& parent, const std::string& name,
                        engine::SpritePtr sprite, engine::Color fallback) {
    // The colour has to be chosen before the sprite is moved into Picture, since the moved-from
    // pointer would no longer tell whether there was one.
    const engine::Color color = sprite ? engine::Color::White() : fallback;
    engine::Image& image = Picture(parent, name, Fill(), std::move(sprite), color);
    // Picture has just turned this on for a real sprite; a backdrop must stretch to its parent's
    // edges instead.
    image.preserveAspect = false;
    return image;
}

engine::Text& Label(engine::SceneObject& parent, const std::string& name, const Place& place,
                    const std::string& text, int fontSize, engine::Color color) {
    auto& label = Box(parent, name, place).AddComponent<engine::Text>();
    label.text = text;
    label.fontSize = fontSize;
    label.alignment = engine::TextAnchor::MiddleCenter;
    label.color = color;
    label.raycastTarget = false;
    return label;
}

engine::Text& Words(engine::SceneObject& parent, const std::string& name, const Place& place,
                    const std::string& ja, const std::string& en, int fontSize,
                    engine::Color color) {
    engine::Text& text = Label(parent, name, place, ja, fontSize, color);
    auto& adjuster = text.sceneObject().AddComponent<UguiTextAdjuster>();
    adjuster.englishFont = EnglishFont();
    // Equal words leave englishText unset, so the adjuster carries only the font.
    if (en != ja) adjuster.englishText = en;
    return text;
}

const std::vector<std::string>& EnglishFontCandidates() {
    static const std::vector<std::string> candidates = {
        "/usr/share/fonts/truetype/andika/Andika-Regular.ttf",
        "/usr/share/fonts/truetype/quicksand/Quicksand-Regular.ttf",
    };
    return candidates;
}

std::shared_ptr<engine::Font> EnglishFont() {
    // The result is kept for the whole run, a null one included, so a failed load is not tried
    // again.
    static const std::shared_ptr<engine::Font> font =
        engine::Font::LoadFirst(EnglishFontCandidates());
    return font;
}

engine::Button& MakeButton(engine::SceneObject& parent, const std::string& name, const Place& place,
                           engine::SpritePtr sprite, std::function<void()> onClick,
                           engine::Color color) {
    engine::SceneObject& object = Box(parent, name, place);
    // The face is built here and not through Picture, which turns raycastTarget off; a button's
    // face has to receive the pointer.
    auto& face = object.AddComponent<engine::Image>();
    face.sprite = std::move(sprite);
    face.color = color;
    face.preserveAspect = face.sprite != nullptr;
    auto& button = object.AddComponent<engine::Button>();
    // An empty function is not added, so a button may be made first and given its listeners later.
    if (onClick) button.onClick.AddListener(std::move(onClick));
    return button;
}

}  // namespace Tavrek::Fyndle17::UiKit
