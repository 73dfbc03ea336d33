/*
 * Copies the game manager's anchors onto UI rectangles, on creation and again at each
 * FitSizeCallBack. Both components go through FitAndListen in Awake and differ in the anchors
 * their FitSize hands to SetAnchors.
 */
#include "game/fit/UguiFitRectTransform.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/UiRect.h"
#include "game/core/GameManager.h"

namespace Tavrek::Fyndle17 {

namespace {

// Sets the anchors of the object's rectangle; false (logged) when there is none to set.
bool SetAnchors(engine::SceneObject& object, engine::Vec2 min, engine::Vec2 max) {
    auto* rect = object.GetComponent<engine::UiRect>();
    if (!rect) {
        engine::Log::Warning("\"" + object.name() + "\" has no UI rectangle to fit");
        return false;
    }
    rect->anchorMin = min;
    rect->anchorMax = max;
    return true;
}

template <class T>
void FitAndListen(T& self) {
    // The direct call is needed as well as the listener: an element created after the callback has
    // fired would otherwise keep its editor anchors.
    self.FitSize();
    if (GameManager* gm = GameManager::Instance())
        gm->FitSizeCallBack.AddListener(&self, &T::FitSize);
}

}  // namespace

void UguiFitRectTransform::Awake() {
    FitAndListen(*this);
}

void UguiFitRectTransform::FitSize() {
    if (GameManager* gm = GameManager::Instance())
        SetAnchors(sceneObject(), gm->fitRectAnchorMin, gm->fitRectAnchorMax);
}

void UguiBannerRectTransform::Awake() {
    FitAndListen(*this);
}

void UguiBannerRectTransform::FitSize() {
    // Sharing the game area's bottom edge makes the two rectangles meet without a gap: a
    // fitRectAnchorMin.y of 0.125 gives the band the lowest eighth.
    if (GameManager* gm = GameManager::Instance())
        SetAnchors(sceneObject(), {0, 0}, {1, gm->fitRectAnchorMin.y});
}

}  // namespace Tavrek::Fyndle17
