// The render benchmarks' picture (render_peer_scene.h) as engine objects: the main camera and
// the 2,000 disc sprites at their places, each turned by `angleOf(i)` degrees when given.
// `create` makes a root object (a scene builder's Scene::CreateObject, or SceneObject::Create).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "render_peer_scene.h"

namespace render_peer {

inline void AddDiscScene(const std::function<engine::SceneObject&(const char*)>& create,
                         float (*angleOf)(int) = nullptr) {
    engine::SceneObject& cam = create("Main Camera");
    cam.transform().SetPosition({0, 0, -10});
    auto& camera = cam.AddComponent<engine::Camera>();
    camera.isMain = true;
    camera.orthographicSize = static_cast<float>(kScreenHeight) / 2.0f / kPixelsPerUnit;
    std::vector<engine::SpritePtr> sprites;
    for (int t = 0; t < kTextures; ++t)
        sprites.push_back(engine::Sprite::FromTexture(
            std::make_shared<engine::Texture>(kSpriteSize, kSpriteSize, TexturePixels(t)), "disc",
            kPixelsPerUnit));
    for (int i = 0; i < kSprites; ++i) {
        const Placement p = PlacementOf(i);
        engine::SceneObject& o = create("sprite");
        const float cx = static_cast<float>(p.left) + kSpriteSize / 2.0f;
        const float cy = static_cast<float>(kScreenHeight - p.top) - kSpriteSize / 2.0f;
        o.transform().SetPosition({(cx - kScreenWidth / 2.0f) / kPixelsPerUnit,
                                   (cy - kScreenHeight / 2.0f) / kPixelsPerUnit, 0});
        if (angleOf) o.transform().SetLocalEulerAngles({0, 0, angleOf(i)});
        o.AddComponent<engine::SpriteRenderer>(sprites[static_cast<std::size_t>(p.texture)])
            .sortingOrder = p.sortingOrder;
    }
}

}  // namespace render_peer
