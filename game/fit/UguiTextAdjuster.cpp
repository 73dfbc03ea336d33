/*
 * Chooses the font and wording of a text once, in two passes of which the later overwrites the
 * earlier.
 */
#include "game/fit/UguiTextAdjuster.h"

#include "engine/core/SceneObject.h"
#include "engine/platform/Application.h"
#include "engine/ui/Text.h"
#include "game/core/GameManager.h"

namespace Tavrek::Fyndle17 {

void UguiTextAdjuster::Start() {
    engine::Text* text = sceneObject().GetComponent<engine::Text>();
    if (!text) return;
    // Without a game manager there is no language test: the editor text stands.
    GameManager* gm = GameManager::Instance();
    if (!gm) return;
    const bool ja = gm->isJA();
    if (!ja) {
        if (englishFont) text->font = englishFont;
        if (!englishText.empty()) text->text = englishText;
    }
    if (engine::Application::platform() == engine::RuntimePlatform::Android) {
        // The language alone picks the entry. An empty one leaves the first pass's result, so a
        // non-Japanese Android device with only englishText filled shows englishText.
        const std::string& androidText = ja ? androidJapaneseText : androidEnglishText;
        if (!androidText.empty()) text->text = androidText;
    }
}

}  // namespace Tavrek::Fyndle17
