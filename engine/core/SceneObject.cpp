/*
 * Keeps the ownership trees of scene nodes consistent while they are created, moved, searched and
 * queued for destruction. One unique_ptr holds each node: in its parent's child list, in a scene's
 * root list or with the caller. The raw back links parent_ and scene_ must change together with
 * that ownership. Create, SetActive and SetParent settle flags and links first and call
 * Lifecycle::Refresh last. Searches walk the loaded scenes and then the persistent one, while
 * Destroy marks its target and queues it in Core() instead of freeing it at once.
 */
#include "engine/core/SceneObject.h"

#include <algorithm>

#include "engine/core/Lifecycle.h"
#include "engine/core/Scene.h"

namespace engine {
namespace {
// Creation order spans engines and detached objects alike.
uint64_t g_nextSerial = 1;

// Climbs the parent links, so the cost is the candidate's depth, not the size of the subtree. The
// root counts as inside its own subtree; a null candidate gives false, which lets SetParent(null)
// pass its check.
bool IsInSubtree(const SceneObject* candidate, const SceneObject& root) {
    for (const SceneObject* o = candidate; o; o = o->parent())
        if (o == &root) return true;
    return false;
}

// An inactive object cuts off its whole subtree, since nothing below it can be active in the
// hierarchy. True means the visitor asked to stop, and it is passed up through every level.
bool VisitActive(SceneObject& o, const std::function<bool(SceneObject&)>& visit) {
    if (!o.activeInHierarchy()) return false;
    if (visit(o)) return true;
    // The index and the fresh childCount() keep the loop valid when the visitor adds children and
    // the vector reallocates; children appended to this object are visited too.
    for (std::size_t i = 0; i < o.childCount(); ++i)
        if (VisitActive(*o.GetChild(i), visit)) return true;
    return false;
}

// The list is built at the call, so a scene that joins during a walk is not visited.
std::vector<Scene*> SearchOrder() {
    std::vector<Scene*> scenes;
    for (std::size_t i = 0; i < SceneManager::sceneCount(); ++i)
        scenes.push_back(SceneManager::GetSceneAt(i));
    scenes.push_back(&SceneManager::persistentScene());
    return scenes;
}
}  // namespace

SceneObject::SceneObject(std::string name) : name_(std::move(name)) {}

// Tries every sibling that matches the first segment, not just the first one. For "A/B" with two
// siblings named A, where only the second has a child B, the first yields null and the loop goes
// on to the second. A trailing slash finds nothing, because Find rejects the empty rest.
SceneObject* SceneObject::FindPath(const std::vector<std::unique_ptr<SceneObject>>& level,
                                   std::string_view path) {
    std::size_t slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    for (const auto& o : level) {
        if (o->name() != head) continue;
        if (slash == std::string_view::npos) return o.get();
        if (SceneObject* found = o->Find(path.substr(slash + 1))) return found;
    }
    return nullptr;
}
SceneObject::~SceneObject() = default;

SceneObject& SceneObject::Create(std::string name, SceneObject* parent) {
    std::unique_ptr<SceneObject> object(new SceneObject(std::move(name)));
    // Taken before the move empties `object`; the node itself stays at the same heap address.
    SceneObject& ref = *object;
    if (parent) {
        ENGINE_ASSERT(!parent->dying_,
                      "Create: the parent '" + parent->name_ + "' is being destroyed");
        object->parent_ = parent;
        object->scene_ = parent->scene_;
        parent->children_.push_back(std::move(object));
    } else {
        Scene* scene = Lifecycle::SceneForNewRoots();
        ENGINE_ASSERT(scene, "Create without a parent needs a loaded scene to hold the object");
        object->scene_ = scene;
        scene->AddRoot(std::move(object));
    }
    Lifecycle::Refresh(ref);
    return ref;
}

std::unique_ptr<SceneObject> SceneObject::CreateDetached(std::string name) {
    return std::unique_ptr<SceneObject>(new SceneObject(std::move(name)));
}

// Changes only this object's own flag. Descendants keep their activeSelf_, so they regain their
// earlier state when this object is switched on again.
void SceneObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    Lifecycle::Refresh(*this);
}

SceneObject& SceneObject::root() {
    SceneObject* o = this;
    while (o->parent_) o = o->parent_;
    return *o;
}

SceneObject* SceneObject::GetChild(std::size_t index) const {
    return index < children_.size() ? children_[index].get() : nullptr;
}

std::size_t SceneObject::siblingIndex() const {
    // A detached root has no level of its own. Its children_ only stand in to give the reference
    // something to bind to; the object is not among them, so the result is 0.
    const auto& level = parent_ ? parent_->children_ : scene_ ? scene_->roots_ : children_;
    for (std::size_t i = 0; i < level.size(); ++i)
        if (level[i].get() == this) return i;
    return 0;
}

void SceneObject::SetSiblingIndex(std::size_t index) {
    auto* level = parent_ ? &parent_->children_ : scene_ ? &scene_->roots_ : nullptr;
    if (!level) return;
    std::size_t from = siblingIndex();
    // The index means the position after the move. In [A, B, C], moving A to 2 erases it, leaving
    // [B, C], and inserts at 2, giving [B, C, A]. Larger values are clamped to the end.
    index = std::min(index, level->size() - 1);
    auto moving = std::move((*level)[from]);
    level->erase(level->begin() + static_cast<std::ptrdiff_t>(from));
    level->insert(level->begin() + static_cast<std::ptrdiff_t>(index), std::move(moving));
}

SceneObject* SceneObject::Find(std::string_view path) const {
    if (path.empty()) return nullptr;
    return FindPath(children_, path);
}

void SceneObject::SetSceneRecursive(Scene* scene) {
    scene_ = scene;
    for (auto& child : children_) child->SetSceneRecursive(scene);
}

void SceneObject::SetParent(SceneObject* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    ENGINE_ASSERT(!IsInSubtree(newParent, *this),
                  "SetParent: '" + name_ + "' cannot become a child of its own subtree");
    ENGINE_ASSERT(!newParent || !newParent->dying_, "SetParent: the new parent '" +
                                                        (newParent ? newParent->name_ : "") +
                                                        "' is being destroyed");
    ENGINE_ASSERT(parent_ || scene_,
                  "SetParent: '" + name_ +
                      "' is a detached root owned by its unique_ptr; build it under a parent");
    ENGINE_ASSERT(newParent || scene_, "SetParent(null): '" + name_ + "' is outside every scene");
    // Must run before the relinking below, while parent_ still names the old parent.
    if (worldPositionStays) transform_.KeepWorldUnder(newParent ? &newParent->transform_ : nullptr);

    // Holds the object between the two owners; erasing its slot without moving the pointer out
    // first would delete the object.
    std::unique_ptr<SceneObject> self;
    if (parent_) {
        auto& siblings = parent_->children_;
        auto at = std::find_if(siblings.begin(), siblings.end(),
                               [&](const auto& p) { return p.get() == this; });
        self = std::move(*at);
        siblings.erase(at);
    } else {
        self = scene_->TakeRoot(*this);
    }
    if (newParent) {
        parent_ = newParent;
        // The whole subtree takes the new parent's scene, which is null when that parent is in a
        // detached tree.
        SetSceneRecursive(newParent->scene_);
        newParent->children_.push_back(std::move(self));
    } else {
        parent_ = nullptr;
        scene_->AddRoot(std::move(self));
    }
    Lifecycle::Refresh(*this);
}

void SceneObject::Attach(std::unique_ptr<Component> component) {
    ENGINE_ASSERT(!dying_, "AddComponent: '" + name_ + "' is being destroyed");
    AdoptComponent(std::move(component));
    // The component is already linked, so its owner is set before any lifecycle call. On an
    // inactive object this step is skipped.
    if (activeInHierarchy_) Lifecycle::RefreshComponent(*components_.back());
}

// Serials come from one counter, so they increase in the order of adoption across all objects.
void SceneObject::AdoptComponent(std::unique_ptr<Component> component) {
    component->owner_ = this;
    component->serial_ = g_nextSerial++;
    components_.push_back(std::move(component));
}

SceneObject* SceneObject::FindActive(std::string_view nameOrPath) {
    if (nameOrPath.find('/') != std::string_view::npos) {
        for (Scene* scene : SearchOrder()) {
            SceneObject* found = scene->Find(nameOrPath);
            if (found && found->activeInHierarchy()) return found;
        }
        return nullptr;
    }
    SceneObject* found = nullptr;
    ForEachActiveObject([&](SceneObject& o) {
        if (o.name() == nameOrPath) found = &o;
        return found != nullptr;
    });
    return found;
}

void SceneObject::ForEachActiveObject(const std::function<bool(SceneObject&)>& visit) {
    for (Scene* scene : SearchOrder())
        for (SceneObject* root : scene->GetRootObjects())
            if (VisitActive(*root, visit)) return;
}

void Destroy(SceneObject* object) {
    if (!object || !IsAlive(object->id()) || object->isDying()) return;
    ENGINE_ASSERT(object->scene(), "Destroy: '" + object->name() +
                                       "' is outside every scene; its unique_ptr owner frees it");
    Lifecycle::MarkPending(*object);
    Core().destroyQueue.emplace_back(object);
}

void Destroy(Component* component) {
    if (!component || !IsAlive(component->id())) return;
    ENGINE_ASSERT(component->sceneObject().scene(),
                  "Destroy: the component's object is outside every scene");
    // Queues the component only when MarkPending accepts it, so that a repeated call adds no
    // second entry.
    if (!Lifecycle::MarkPending(*component)) return;
    Core().destroyQueue.emplace_back(component);
}

// Moves the entire tree that contains the object, not the object alone; a tree already in the
// persistent scene is left as it is.
void KeepAcrossLoads(SceneObject& object) {
    SceneObject& root = object.root();
    Scene* from = root.scene();
    ENGINE_ASSERT(from, "KeepAcrossLoads: '" + root.name() + "' is outside every scene");
    Scene& persistent = SceneManager::persistentScene();
    if (from == &persistent) return;
    Lifecycle::MoveRoot(root, persistent);
}

}  // namespace engine
