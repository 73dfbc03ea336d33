// UiKit: the few shapes every menu screen is made of, so the scene builders read as layouts.
//
// Everything is laid out in canvas units on canvases that scale with the screen (reference
// 1080 x 1920, matching width and height halfway, or the height alone on screens wider than
// the reference), so one layout serves phones and tablets.
// Texts carry their Japanese words and, through a UguiTextAdjuster, their English ones and the
// English font.
// Main thread only; builder code.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRect.h"

namespace Tavrek::Fyndle17::UiKit {

inline constexpr engine::Vec2 kReferenceResolution{1080, 1920};

// Where a rectangle sits in its parent: anchors, position from the anchors, size.
struct Place {
    engine::Vec2 anchorMin{0.5f, 0.5f};
    engine::Vec2 anchorMax{0.5f, 0.5f};
    engine::Vec2 position{};
    engine::Vec2 size{100, 100};
};
// The whole parent.
inline Place Fill() {
    return {{0, 0}, {1, 1}, {0, 0}, {0, 0}};
}
// A box of `size` at `position` from the point `anchor` of the parent.
inline Place At(engine::Vec2 anchor, engine::Vec2 position, engine::Vec2 size) {
    return {anchor, anchor, position, size};
}

// A root canvas that scales with the screen, drawn at `sortOrder`.
engine::Canvas& MakeCanvas(engine::SceneObject& object, int sortOrder);

engine::UiRect& AddRect(engine::SceneObject& object, const Place& place);
engine::SceneObject& Box(engine::SceneObject& parent, const std::string& name, const Place& place);

// "FitArea": a child that fills the game area (inside the safe area, above the banner band;
// UguiFitRectTransform). Everything a player reads or taps goes under one; backdrops and dim
// layers stay on the canvas so they reach the screen's edges.
engine::SceneObject& FitArea(engine::SceneObject& canvasObject);
// "BannerArea": a child that fills the banner band at the bottom (UguiBannerRectTransform).
engine::SceneObject& BannerArea(engine::SceneObject& canvasObject);

// A picture (a plain `color` where the sprite is null). Pictures take no pointer input unless
// they are a button's face.
engine::Image& Picture(engine::SceneObject& parent, const std::string& name, const Place& place,
                       engine::SpritePtr sprite, engine::Color color = engine::Color::White());

// A picture stretched over the whole parent; `fallback` colours it only when the sprite is
// missing (a sprite is drawn as it is).
engine::Image& Backdrop(engine::SceneObject& parent, const std::string& name,
                        engine::SpritePtr sprite, engine::Color fallback);

// A text centred in its box, the same in every language.
engine::Text& Label(engine::SceneObject& parent, const std::string& name, const Place& place,
                    const std::string& text, int fontSize, engine::Color color);

// A text with Japanese `ja` and English `en` words, centred in its box. Its adjuster gives it
// the English font on a device that is not Japanese, and the English words when they differ.
engine::Text& Words(engine::SceneObject& parent, const std::string& name, const Place& place,
                    const std::string& ja, const std::string& en, int fontSize,
                    engine::Color color);

// A button with `sprite` as its face; `onClick` runs on every click.
engine::Button& MakeButton(engine::SceneObject& parent, const std::string& name, const Place& place,
                           engine::SpritePtr sprite, std::function<void()> onClick,
                           engine::Color color = engine::Color::White());

// The font of every English text: a rounded, proportional face drawn for early readers (Andika,
// from the Debian package fonts-sil-andika that scripts/deps.sh installs; Quicksand where only
// that is installed). Loaded once; null when neither is there, and the texts then keep the
// game's font, whose Latin letters are fixed-width.
std::shared_ptr<engine::Font> EnglishFont();
// The files EnglishFont() tries, best first.
const std::vector<std::string>& EnglishFontCandidates();

// The ink of the menus' texts.
inline constexpr engine::Color kInk{0.29f, 0.2f, 0.13f, 1};

}  // namespace Tavrek::Fyndle17::UiKit
