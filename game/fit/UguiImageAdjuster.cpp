/*
 * Switches an image to its English form when the game manager reports another language than
 * Japanese. Start makes the test and passes the component's fields on to ApplyEnglish, which is
 * static and works from its arguments alone.
 */
#include "game/fit/UguiImageAdjuster.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiRect.h"
#include "game/core/GameManager.h"

namespace Tavrek::Fyndle17 {

void UguiImageAdjuster::Start() {
    // Without a game manager there is no language test: the editor state stands.
    GameManager* gm = GameManager::Instance();
    if (!gm || gm->isJA()) return;
    ApplyEnglish(sceneObject(), spriteForEnglish, showOnlyJa, showOnlyEn, dontChangeSize,
                 engOffset);
}

void UguiImageAdjuster::ApplyEnglish(engine::SceneObject& object,
                                     const engine::SpritePtr& spriteForEnglish, bool showOnlyJa,
                                     bool showOnlyEn, bool dontChangeSize, engine::Vec2 engOffset) {
    engine::Image* image = object.GetComponent<engine::Image>();
    if (!image) return;
    // With both flags set the second test wins and the image ends up enabled; with neither, its
    // state is untouched.
    if (showOnlyJa) image->SetEnabled(false);
    if (showOnlyEn) image->SetEnabled(true);
    if (spriteForEnglish) {
        image->sprite = spriteForEnglish;
        // Must follow the sprite assignment, since the native size is that of the current sprite.
        if (!dontChangeSize) image->SetNativeSize();
    }
    if (engOffset.x != 0 || engOffset.y != 0) {
        if (auto* rect = object.GetComponent<engine::UiRect>()) {
            // Added to the editor position, so a second call would shift the element again.
            rect->anchoredPosition.x += engOffset.x;
            rect->anchoredPosition.y += engOffset.y;
        }
    }
}

}  // namespace Tavrek::Fyndle17
