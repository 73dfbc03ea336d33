// Component: behaviour attached to a scene object.
//
// The engine calls every hook itself; an override never calls a base to keep the engine
// working. Order and moments (see also engine/loop/Engine.h for the frame):
//   Awake()        once, when the component exists on an object that is active in a loaded
//                  scene: at scene activation, inside Instantiate, inside AddComponent; for an
//                  inactive object, when it first becomes active.
//   OnEnable()     right after Awake when enabled, and whenever component or object becomes
//                  enabled/active again; OnDisable() on the way back.
//   Start()        once, at the start of the first frame's update phase in which the
//                  component is enabled.
//   Update()       every frame while enabled and active, in creation order.
//   OnDestroy()    when destruction takes effect (only for components that were awoken),
//                  right after OnDisable when the component was enabled.
//   OnApplicationPause(bool) / OnApplicationQuit(): broadcast to every awoken component.
// An exception escaping a hook is logged as an error; the engine goes on.
//
// Copies: Instantiate copies components field by field. A component type opts in by deriving
// from Cloneable<Self> (or overriding Clone); Ref and Event fields it wants remapped are listed
// in VisitRefs. A copy starts with the original's enabled flag and nothing else of its state:
// no routines, not awoken, not started.
//
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Object.h"
#include "engine/core/RefVisitor.h"
#include "engine/core/Routine.h"

namespace engine {

class SceneObject;
class Transform;

class Component : public Object {
  public:
    ~Component() override;
    Component& operator=(const Component&) = delete;

    SceneObject& sceneObject() const { return *owner_; }
    Transform& transform() const;
    const std::string& name() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled, awoken and on an object active in a loaded scene.
    bool isActiveAndEnabled() const;

    // Starts the routine at once (up to its first suspension). Logs an error and drops the
    // routine when the object is not active.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

    // A deep copy of this component's fields for Instantiate; null when the type has none.
    virtual std::unique_ptr<Component> Clone() const { return nullptr; }
    virtual void VisitRefs(RefVisitor&) {}
    // Type name for messages and automation.
    virtual std::string typeName() const;

  protected:
    Component() = default;
    Component(const Component& other);

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}

  private:
    friend class SceneObject;
    friend class Lifecycle;

    SceneObject* owner_ = nullptr;
    uint64_t serial_ = 0;  // creation order
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;   // OnEnable delivered and not yet undone by OnDisable
    bool dying_ = false;           // destruction is being applied
    bool destroyPending_ = false;  // Destroy was called
    bool registered_ = false;
};

// Implements Clone for a component type with a usable copy constructor.
template <class Self, class Base = Component>
class Cloneable : public Base {
  public:
    using Base::Base;
    std::unique_ptr<Component> Clone() const override {
        return std::make_unique<Self>(static_cast<const Self&>(*this));
    }
};

}  // namespace engine
