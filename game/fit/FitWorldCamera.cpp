/*
 * Resizes and shifts an orthographic camera so that a design box around the world origin fits a
 * part of the screen. Awake only subscribes; the work is done in FitSize, which starts from the
 * same stored base on each call.
 */
#include "game/fit/FitWorldCamera.h"

#include <algorithm>

#include "engine/core/Transform.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "game/core/GameManager.h"

namespace Tavrek::Fyndle17 {

void FitWorldCamera::Awake() {
    if (GameManager* gm = GameManager::Instance())
        gm->FitSizeCallBack.AddListener(this, &FitWorldCamera::FitSize);
}

void FitWorldCamera::FitSize() {
    auto* camera = sceneObject().GetComponent<engine::Camera>();
    GameManager* gm = GameManager::Instance();
    const float w = static_cast<float>(engine::Screen::width());
    const float h = static_cast<float>(engine::Screen::height());
    if (!camera || !gm || w <= 0 || h <= 0 || gm->baseHeight <= 0) return;
    // Captured once, after the checks above have passed, so that repeated fits do not add up.
    if (!baseSize_) {
        baseSize_ = camera->orthographicSize;
        basePosition_ = transform().localPosition();
    }

    const engine::Vec2 min = gm->fitRectAnchorMin;
    const engine::Vec2 max = gm->fitRectAnchorMax;
    const float areaWidth = (max.x - min.x) * w;
    const float areaHeight = (max.y - min.y) * h;
    if (areaWidth <= 0 || areaHeight <= 0) return;
    const float designWidth = designHeight * gm->baseWidth / gm->baseHeight;
    // Half the screen's height in world units such that the box fits the area on both axes.
    const float size = std::max(
        {*baseSize_, designHeight * h / (2 * areaHeight), designWidth * h / (2 * areaWidth)});
    camera->orthographicSize = size;

    const float unitsPerPixel = 2 * size / h;
    // Anchors of 0.1 and 0.8 in y put the area's centre at 0.45. At size 20 that gives an offset
    // of -2, so the camera moves up 2 units and the origin appears lower.
    const float offsetX = ((min.x + max.x) / 2 - 0.5f) * w * unitsPerPixel;
    const float offsetY = ((min.y + max.y) / 2 - 0.5f) * h * unitsPerPixel;
    transform().SetLocalPosition(
        {basePosition_.x - offsetX, basePosition_.y - offsetY, basePosition_.z});
}

}  // namespace Tavrek::Fyndle17
