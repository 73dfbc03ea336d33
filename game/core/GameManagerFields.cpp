// The game manager's fields as the automation interface shows them.
#include <nlohmann/json.hpp>

#include "engine/automation/FieldRegistry.h"
#include "game/core/GameManager.h"
#include "game/sound/SoundManager.h"
#include "game/title/UguiCanvas.h"

namespace Tavrek::Fyndle17 {

// Binds each public name to a reader that runs against a given manager, so values are fetched when
// asked for, not when registered. Private state goes through the public accessors; "w", "h" and
// "safeArea" therefore give what Awake stored, not the live screen.
void GameManager::ExposeAutomationFields() {
    using engine::automation::Member;
    using engine::automation::ToJsonValue;
    engine::automation::ExposeFields<GameManager>(
        "GameManager",
        {
            // Read through the cache: the first read may fill it from the store, which is what
            // the game itself would do on its next read.
            {"isMusicOn",
             [](const GameManager& g) {
                 // isMusicOn is not const because it may fill its cache, while readers receive a
                 // const manager; the cast bridges the two. It is valid as long as the manager
                 // object itself was not created const.
                 return nlohmann::json(const_cast<GameManager&>(g).isMusicOn());
             }},
            {"isSEOn",
             [](const GameManager& g) {
                 // The same holds for the effects switch, which has its own cache and key.
                 return nlohmann::json(const_cast<GameManager&>(g).isSEOn());
             }},
            {"gameTarget", [](const GameManager& g) { return nlohmann::json(g.gameTarget()); }},
            {"transitionRunning",
             [](const GameManager& g) { return nlohmann::json(g.transitionRunning()); }},
            {"isJA", [](const GameManager& g) { return nlohmann::json(g.isJA()); }},
            {"hasAdsClient", [](const GameManager& g) { return nlohmann::json(g.hasAdsClient()); }},
            {"safeArea", [](const GameManager& g) { return ToJsonValue(g.safeArea()); }},
            {"w", [](const GameManager& g) { return nlohmann::json(g.screenWidth()); }},
            {"h", [](const GameManager& g) { return nlohmann::json(g.screenHeight()); }},
            Member("baseWidth", &GameManager::baseWidth),
            Member("baseHeight", &GameManager::baseHeight),
            Member("viewportHeightRatio", &GameManager::viewportHeightRatio),
            Member("fitRectAnchorMin", &GameManager::fitRectAnchorMin),
            Member("fitRectAnchorMax", &GameManager::fitRectAnchorMax),
        });
    // Chained here so that the single call in Awake registers the sound manager and the canvases
    // as well.
    SoundManager::ExposeAutomationFields();
    UguiCanvas::ExposeAutomationFields();
}

}  // namespace Tavrek::Fyndle17
