// UguiImageAdjuster: adapts one UI image to a device whose language is not Japanese.
//
// The scene is laid out for Japanese devices; there the image keeps its editor state
// entirely. Elsewhere, before the first frame: an image meant for Japanese only is disabled,
// one meant for other languages only is enabled, the English picture (if any) replaces the
// sprite, taking the picture's native size unless dontChangeSize, and engOffset shifts the
// element's anchored position. The language test is the game manager's (GameManager::isJA).
//
// Acts once; nothing happens without an Image on the same object (and the size and offset
// steps need its UiRect). Main thread only.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Sprite.h"

namespace Tavrek::Fyndle17 {

class UguiImageAdjuster : public engine::Cloneable<UguiImageAdjuster> {
  public:
    engine::SpritePtr spriteForEnglish;  // null: keep the sprite
    bool showOnlyJa = false;
    bool showOnlyEn = false;
    bool dontChangeSize = false;
    engine::Vec2 engOffset;

    std::string typeName() const override { return "UguiImageAdjuster"; }

    // The English form of the image on `object`: the visibility switches, the English sprite
    // (at its native size unless dontChangeSize) and the offset. Also used by the dialogs'
    // adjusters, which are told the language instead of testing it.
    static void ApplyEnglish(engine::SceneObject& object, const engine::SpritePtr& spriteForEnglish,
                             bool showOnlyJa, bool showOnlyEn, bool dontChangeSize,
                             engine::Vec2 engOffset);

  protected:
    void Start() override;
};

}  // namespace Tavrek::Fyndle17
