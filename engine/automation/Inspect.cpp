/*
 * Finds scene objects by name or path and describes them as JSON, together with the screen
 * rectangle they occupy. SearchOrder fixes the order of scenes, and both lookups follow it, by
 * name through Walk and by path through CollectPath. DescribeObject builds on the other helpers:
 * its path comes from PathOf and its rectangle from ScreenBoundsOf, which maps world shapes
 * through the main camera. Objects come back as raw pointers that give the caller no ownership.
 */
#include "engine/automation/Inspect.h"

#include <algorithm>
#include <array>
#include <functional>

#include "engine/automation/FieldRegistry.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider2D.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/UiRect.h"

namespace engine::automation {
namespace {

// The list is rebuilt on each call, so it follows what SceneManager reports at that moment. Null
// entries are skipped, and the persistent scene goes last, which puts its objects at the end of
// the results.
std::vector<Scene*> SearchOrder() {
    std::vector<Scene*> scenes;
    for (std::size_t i = 0; i < SceneManager::sceneCount(); ++i)
        if (Scene* s = SceneManager::GetSceneAt(i)) scenes.push_back(s);
    scenes.push_back(&SceneManager::persistentScene());
    return scenes;
}

// Depth first, parent before children; stops when `visit` returns true.
bool Walk(SceneObject& object, const std::function<bool(SceneObject&)>& visit) {
    // A dying object hides its whole subtree, because this return comes before the children are
    // visited. False means carry on with the next sibling, not failure.
    if (object.isDying()) return false;
    if (visit(object)) return true;
    for (const auto& child : object.children())
        if (Walk(*child, visit)) return true;
    return false;
}

void ForEachObject(const std::function<bool(SceneObject&)>& visit) {
    for (Scene* scene : SearchOrder())
        for (SceneObject* root : scene->GetRootObjects())
            if (Walk(*root, visit)) return;
}

bool IsPath(std::string_view text) {
    return text.find('/') != std::string_view::npos;
}

// Every object under `level` at `path` (its first step among `level`), depth first.
template <typename Level>
void CollectPath(const Level& level, std::string_view path, std::vector<SceneObject*>& out) {
    // With "A/B/C" the head is "A" and the recursion gets "B/C"; with no slash left, the whole
    // text is the last step. Siblings that share the head are each followed, so two roots "A" that
    // each hold one "B" give two results for "A/B".
    std::size_t slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    for (const auto& entry : level) {
        SceneObject& o = *entry;
        if (o.isDying() || o.name() != head) continue;
        if (slash == std::string_view::npos)
            out.push_back(&o);
        else
            CollectPath(o.children(), path.substr(slash + 1), out);
    }
}

std::optional<Rect> BoundsOfScreenPoints(const Vec2* points, std::size_t count) {
    if (count == 0) return std::nullopt;
    // Starts from the first point, not from zero, so the origin is not drawn into the box. Points
    // (10,40) and (30,20) give x 10, y 20, width 20 and height 20.
    Vec2 lo = points[0], hi = points[0];
    for (std::size_t i = 1; i < count; ++i) {
        lo = {std::min(lo.x, points[i].x), std::min(lo.y, points[i].y)};
        hi = {std::max(hi.x, points[i].x), std::max(hi.y, points[i].y)};
    }
    return Rect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

Vec2 ToScreen(const Camera& camera, Vec2 world) {
    Vec3 s = camera.WorldToScreenPoint({world.x, world.y, 0});
    return {s.x, s.y};
}

std::optional<Rect> ColliderBounds(const Collider2D& collider, const Camera& camera) {
    Shape2D shape = collider.worldShape();
    if (shape.kind == Shape2D::Kind::Circle) {
        std::array<Vec2, 2> pts = {
            ToScreen(camera, shape.center - Vec2{shape.radius, shape.radius}),
            ToScreen(camera, shape.center + Vec2{shape.radius, shape.radius})};
        return BoundsOfScreenPoints(pts.data(), pts.size());
    }
    // The angle is in radians. The half extents turned by it are ax and ay, and the centre plus or
    // minus both gives the corners: half extents (2,1) at a quarter turn give ax (0,2) and ay
    // (-1,0), a box 2 wide and 4 high in world units.
    float c = std::cos(shape.angle), s = std::sin(shape.angle);
    Vec2 ax{c * shape.halfExtents.x, s * shape.halfExtents.x};
    Vec2 ay{-s * shape.halfExtents.y, c * shape.halfExtents.y};
    std::array<Vec2, 4> pts = {
        ToScreen(camera, shape.center - ax - ay), ToScreen(camera, shape.center + ax - ay),
        ToScreen(camera, shape.center + ax + ay), ToScreen(camera, shape.center - ax + ay)};
    return BoundsOfScreenPoints(pts.data(), pts.size());
}

nlohmann::json RectJson(Rect r) {
    return {{"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}};
}

nlohmann::json ComponentNames(const SceneObject& object) {
    nlohmann::json names = nlohmann::json::array();
    for (const auto& c : object.components()) names.push_back(FieldRegistry::DisplayName(*c));
    return names;
}

}  // namespace

SceneObject* FindObject(std::string_view nameOrPath) {
    // An active match wins even when inactive objects come earlier in search order, so the result
    // need not be the first entry of FindAllObjects.
    if (SceneObject* active = SceneObject::FindActive(nameOrPath)) return active;
    std::vector<SceneObject*> all = FindAllObjects(nameOrPath);
    return all.empty() ? nullptr : all.front();
}

std::vector<SceneObject*> FindAllObjects(std::string_view nameOrPath) {
    std::vector<SceneObject*> out;
    if (IsPath(nameOrPath)) {
        for (Scene* scene : SearchOrder()) CollectPath(scene->GetRootObjects(), nameOrPath, out);
        return out;
    }
    // The visitor returns false even on a match, so the walk goes on and collects duplicates too.
    ForEachObject([&](SceneObject& o) {
        if (o.name() == nameOrPath) out.push_back(&o);
        return false;
    });
    return out;
}

std::string PathOf(const SceneObject& object) {
    std::vector<const SceneObject*> chain;
    for (const SceneObject* o = &object; o; o = o->parent()) chain.push_back(o);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!path.empty()) path += '/';
        path += (*it)->name();
    }
    return path;
}

std::optional<ScreenBounds> ScreenBoundsOf(const SceneObject& object) {
    // The UI case comes before the camera check, so an object with a UiRect has bounds even with
    // no main camera.
    if (const UiRect* ui = object.GetComponent<UiRect>())
        return ScreenBounds{ui->screenRect(), "ui"};
    const Camera* camera = Camera::main();
    if (!camera) return std::nullopt;
    for (const Collider2D* collider : object.GetComponents<Collider2D>()) {
        if (!collider->enabled()) continue;
        if (auto r = ColliderBounds(*collider, *camera)) return ScreenBounds{*r, "collider"};
    }
    if (const SpriteRenderer* sprite = object.GetComponent<SpriteRenderer>();
        sprite && sprite->sprite) {
        std::array<Vec3, 4> corners = sprite->WorldCorners();
        std::array<Vec2, 4> pts;
        for (std::size_t i = 0; i < corners.size(); ++i)
            pts[i] = ToScreen(*camera, {corners[i].x, corners[i].y});
        if (auto r = BoundsOfScreenPoints(pts.data(), pts.size()))
            return ScreenBounds{*r, "sprite"};
    }
    return std::nullopt;
}

nlohmann::json DescribeObject(const SceneObject& object) {
    nlohmann::json out = {
        {"name", object.name()},
        {"path", PathOf(object)},
        {"scene",
         object.scene() ? nlohmann::json(object.scene()->name()) : nlohmann::json(nullptr)},
        {"active", object.activeInHierarchy()},
        {"activeSelf", object.activeSelf()},
        {"components", ComponentNames(object)},
    };
    nlohmann::json children = nlohmann::json::array();
    for (const auto& child : object.children())
        if (!child->isDying()) children.push_back(child->name());
    out["children"] = std::move(children);
    // Without bounds, the members bounds, boundsFrom and center are left out altogether, not set
    // to null, so a reader has to test for them.
    if (std::optional<ScreenBounds> bounds = ScreenBoundsOf(object)) {
        out["bounds"] = RectJson(bounds->rect);
        out["boundsFrom"] = bounds->source;
        Vec2 c = bounds->center();
        out["center"] = {{"x", c.x}, {"y", c.y}};
    }
    return out;
}

nlohmann::json DescribeTree(const SceneObject& object, int depth) {
    nlohmann::json out = {
        {"name", object.name()},
        {"active", object.activeInHierarchy()},
        {"components", ComponentNames(object)},
    };
    // Depth 1 lists the children, each with a childCount in place of its own children array; the
    // count shows where the tree was cut.
    if (depth > 0) {
        nlohmann::json children = nlohmann::json::array();
        for (const auto& child : object.children())
            if (!child->isDying()) children.push_back(DescribeTree(*child, depth - 1));
        out["children"] = std::move(children);
    } else {
        out["childCount"] = object.childCount();
    }
    return out;
}

Component* FindComponent(const SceneObject& object, std::string_view name, std::size_t index) {
    for (const auto& c : object.components()) {
        // Only matching components use up the index: for index 1 the first match is passed over
        // and the second returned. The pointer still belongs to the object.
        if (!FieldRegistry::Matches(*c, name)) continue;
        if (index == 0) return c.get();
        --index;
    }
    return nullptr;
}

}  // namespace engine::automation
