/*
 * Lets the sharing canvas's buttons reach the static platform calls through a component, and shows
 * or hides the canvas by switching its own object. Once closed, that object is inactive, so
 * ActionOpen has to be called from outside it.
 */
#include "game/social/LineController.h"

#include "engine/core/SceneObject.h"
#include "game/social/LinePlatformUtility.h"

namespace Tavrek::Helper::Line {

void LineController::ActionOpen() {
    sceneObject().SetActive(true);
}
void LineController::ActionClose() {
    sceneObject().SetActive(false);
}

void LineController::ActionLineSend() {
    LinePlatformUtility::KickLineSend();
}
void LineController::ActionCopySentence() {
    LinePlatformUtility::KickCopySentence();
}
void LineController::ActionLineAddFriend() {
    LinePlatformUtility::KickLineAddFriend();
}
void LineController::ActionTwitterFollow() {
    LinePlatformUtility::KickTwitterFollow();
}
void LineController::ActionFaceBookFollow() {
    LinePlatformUtility::KickFaceBookFollow();
}
void LineController::ActionInstagramFollow() {
    LinePlatformUtility::KickInstagramFollow();
}

// Asks afresh on each call; no answer is cached.
bool LineController::isLineReady() {
    return LinePlatformUtility::isLineReady();
}

}  // namespace Tavrek::Helper::Line
