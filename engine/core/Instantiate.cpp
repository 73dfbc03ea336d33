/*
 * Deep-copies a scene object with its components and children, then places the copy under a parent
 * or as a scene root. CopyTree builds the copy and records which copy stands for which source id;
 * RemapAll then lets each component redirect its references through that table. Linking and
 * placement follow, and activation comes last, so hooks meet a finished tree.
 */
#include <unordered_map>

#include "engine/core/Lifecycle.h"
#include "engine/core/SceneObject.h"

namespace engine {

class Instantiator final : public RefVisitor {
  public:
    // Null means the id belongs to nothing in the copied tree.
    Object* Remapped(ObjectId original) const override {
        auto found = copies_.find(Key(original));
        return found == copies_.end() ? nullptr : found->second;
    }

    std::unique_ptr<SceneObject> CopyTree(const SceneObject& source) {
        std::unique_ptr<SceneObject> copy(new SceneObject(source.name_));
        copy->activeSelf_ = source.activeSelf_;
        copy->transform_.CopyLocalFrom(source.transform_);
        copies_[Key(source.id())] = copy.get();
        for (const auto& component : source.components_) {
            std::unique_ptr<Component> clone = component->Clone();
            ENGINE_ASSERT(clone, "Instantiate: " + component->typeName() + " on '" + source.name_ +
                                     "' has no copy; derive it from engine::Cloneable<Self>");
            copies_[Key(component->id())] = clone.get();
            copy->AdoptComponent(std::move(clone));
        }
        for (const auto& child : source.children_) {
            std::unique_ptr<SceneObject> childCopy = CopyTree(*child);
            // The recursive call returns a detached subtree, so the caller sets the back pointer
            // before handing over ownership.
            childCopy->parent_ = copy.get();
            copy->children_.push_back(std::move(childCopy));
        }
        return copy;
    }

    // Needs the complete table: a component may refer to a sibling or child that is copied after
    // it.
    void RemapAll(SceneObject& copy) {
        for (auto& component : copy.components_) component->VisitRefs(*this);
        for (auto& child : copy.children_) RemapAll(*child);
    }

    static void Link(std::unique_ptr<SceneObject> copy, SceneObject* parent) {
        if (parent) {
            copy->parent_ = parent;
            copy->SetSceneRecursive(parent->scene());
            parent->children_.push_back(std::move(copy));
        } else {
            Scene* scene = Lifecycle::SceneForNewRoots();
            ENGINE_ASSERT(scene,
                          "Instantiate without a parent needs a loaded scene to hold the copy");
            copy->SetSceneRecursive(scene);
            scene->AddRoot(std::move(copy));
        }
    }

  private:
    // Packs the index into the high half: index 5, generation 2 gives 0x0000000500000002. Equal
    // indexes with different generations stay distinct.
    static uint64_t Key(ObjectId id) { return (uint64_t{id.index} << 32) | id.generation; }
    std::unordered_map<uint64_t, Object*> copies_;
};

SceneObject& Instantiate(const SceneObject& source, SceneObject* parent, bool worldPositionStays) {
    ENGINE_ASSERT(
        !parent || !parent->isDying(),
        "Instantiate: the parent '" + (parent ? parent->name() : "") + "' is being destroyed");
    Instantiator instantiator;
    std::unique_ptr<SceneObject> copy = instantiator.CopyTree(source);
    copy->SetName(source.name() + " (Clone)");
    instantiator.RemapAll(*copy);

    // Taken before Link moves the owning pointer away; the object itself stays at the same
    // address.
    SceneObject& ref = *copy;
    Vec3 worldPosition = source.transform().position();
    Quaternion worldRotation = source.transform().rotation();
    Vec3 worldScale = source.transform().lossyScale();
    Instantiator::Link(std::move(copy), parent);
    // Without this flag the copied local transform stands and is read relative to the new parent.
    if (worldPositionStays) {
        ref.transform().SetPosition(worldPosition);
        ref.transform().SetRotation(worldRotation);
        Vec3 parentScale = parent ? parent->transform().lossyScale() : Vec3{1, 1, 1};
        // World scale 6 under parent scale 2 gives local scale 3; a zero parent scale gives 0
        // instead of infinity or NaN.
        auto div = [](float a, float b) { return b == 0.0f ? 0.0f : a / b; };
        ref.transform().SetLocalScale({div(worldScale.x, parentScale.x),
                                       div(worldScale.y, parentScale.y),
                                       div(worldScale.z, parentScale.z)});
    }
    Lifecycle::Refresh(ref);
    return ref;
}

}  // namespace engine
