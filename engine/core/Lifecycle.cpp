// Lifecycle transitions and the routine scheduler.
//
// [SECTION] shared state
// [SECTION] hooks and activation
// [SECTION] destruction
// [SECTION] routines
#include "engine/core/Lifecycle.h"

#include <algorithm>
#include <exception>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

// [SECTION] shared state

namespace {
// Borrowed, not owned: nothing here deletes the state. Null means no session, which the cleanup
// functions test with HasCore before they touch it.
CoreState* g_core = nullptr;
// Absorbs rounding in summed frame times: ten steps of 0.1 add up to 0.9999999999999999, which
// must still end a wait until 1.0.
constexpr double kWaitEpsilon = 1e-7;
}  // namespace

CoreState& Core() {
    ENGINE_ASSERT(g_core,
                  "no engine::Engine exists; create one before using scenes, time or routines");
    return *g_core;
}
bool HasCore() {
    return g_core != nullptr;
}
void SetCore(CoreState* state) {
    g_core = state;
}

// [SECTION] hooks and activation

template <class F>
void Lifecycle::CallHook(Component& c, const char* hook, F&& f) {
    // One failing hook is logged and the caller's walk goes on. Callers update their state flags
    // before they come here, so a hook that threw isn't delivered again.
    try {
        f();
    } catch (const AssertionError&) {
        throw;  // a caller's mistake caught by a test, not a run-time failure
    } catch (const std::exception& e) {
        Log::Error(std::string(hook) + " of " + c.typeName() + " on '" + c.name() +
                   "' threw: " + e.what());
    } catch (...) {
        Log::Error(std::string(hook) + " of " + c.typeName() + " on '" + c.name() +
                   "' threw an unknown exception");
    }
}

void Lifecycle::Register(Component& c) {
    if (c.registered_) return;
    auto& list = Core().components;
    // Keeps the list sorted by serial even when components wake out of creation order: serial 5
    // goes between 3 and 9.
    auto at =
        std::upper_bound(list.begin(), list.end(), c.serial_,
                         [](uint64_t serial, const Component* x) { return serial < x->serial_; });
    list.insert(at, &c);
    c.registered_ = true;
}

void Lifecycle::Unregister(Component& c) {
    if (!c.registered_) return;
    // Cleared before the session check, so the flag is right even when no list is left to edit.
    c.registered_ = false;
    if (!HasCore()) return;
    auto& list = Core().components;
    auto at =
        std::lower_bound(list.begin(), list.end(), c.serial_,
                         [](const Component* x, uint64_t serial) { return x->serial_ < serial; });
    // The search finds the first serial not below this one; the pointer comparison keeps a
    // different component from being erased.
    if (at != list.end() && *at == &c) list.erase(at);
}

void Lifecycle::CallAwakeEnable(Component& c) {
    RefreshComponent(c);
}

void Lifecycle::RunStart(Component& c) {
    // A component disabled before its turn stays unstarted, and RefreshComponent queues it again
    // when it is next enabled.
    if (c.started_ || !c.enabledCalled_) return;
    // Set before the hook, so neither a nested call nor an exception can make Start run twice.
    c.started_ = true;
    CallHook(c, "Start", [&] { c.Start(); });
}

void Lifecycle::RunUpdate(Component& c) {
    // Being enabled isn't enough: no Update arrives until RunStart has had its turn.
    if (!c.started_ || !c.enabledCalled_) return;
    CallHook(c, "Update", [&] { c.Update(); });
}

void Lifecycle::RunPause(Component& c, bool paused) {
    CallHook(c, "OnApplicationPause", [&] { c.OnApplicationPause(paused); });
}

void Lifecycle::RunQuit(Component& c) {
    CallHook(c, "OnApplicationQuit", [&] { c.OnApplicationQuit(); });
}

void Lifecycle::CallDisable(Component& c) {
    if (!c.enabledCalled_) return;
    // This flag pairs each OnDisable with an earlier OnEnable. Clearing it first stops a hook that
    // disables the component again from causing a second call.
    c.enabledCalled_ = false;
    CallHook(c, "OnDisable", [&] { c.OnDisable(); });
}

void Lifecycle::RefreshComponent(Component& c) {
    SceneObject& owner = *c.owner_;
    // Awake depends on the object alone: a component whose own enabled flag is off still wakes
    // when its object first becomes active.
    if (owner.activeInHierarchy_ && !c.awoken_) {
        c.awoken_ = true;
        Register(c);
        CallHook(c, "Awake", [&] { c.Awake(); });
    }
    // Re-read: Awake may have changed the object or the flag.
    bool shouldBeEnabled = c.awoken_ && c.enabled_ && owner.activeInHierarchy_;
    if (shouldBeEnabled && !c.enabledCalled_) {
        c.enabledCalled_ = true;
        // Toggling before the first Start can queue the component twice; the started flag in
        // RunStart turns the second entry into a no-op.
        if (!c.started_) Core().pendingStart.emplace_back(&c);
        CallHook(c, "OnEnable", [&] { c.OnEnable(); });
    } else if (!shouldBeEnabled && c.enabledCalled_) {
        CallDisable(c);
    }
    // Routines follow the object, not the component's flag: disabling just the component leaves
    // them running.
    if (!owner.activeInHierarchy_) StopRoutines(c);
}

void Lifecycle::Refresh(SceneObject& o) {
    // A root takes its scene's loaded flag in place of a parent, so roots of a scene that isn't
    // loaded stay inactive.
    bool parentActive =
        o.parent_ ? o.parent_->activeInHierarchy_ : (o.scene_ != nullptr && o.scene_->loaded_);
    bool active = o.activeSelf_ && parentActive;
    // Nothing below can change if this value doesn't, so the walk ends here. A newly attached
    // subtree therefore needs its own Refresh, as Instantiate does.
    if (active == o.activeInHierarchy_) return;
    // Must be stored before the loops, because both the components and the children read it from
    // here.
    o.activeInHierarchy_ = active;
    // Index loops: hooks may add components and children while we walk.
    for (std::size_t i = 0; i < o.components_.size(); ++i) RefreshComponent(*o.components_[i]);
    for (std::size_t i = 0; i < o.children_.size(); ++i) Refresh(*o.children_[i]);
}

// [SECTION] destruction

void Lifecycle::MarkDying(SceneObject& o) {
    // The whole tree is marked before the first hook of the destruction runs, so a hook can
    // already tell that relatives are going too.
    o.dying_ = true;
    for (auto& c : o.components_) c->dying_ = true;
    for (auto& child : o.children_) MarkDying(*child);
}

void Lifecycle::DestroyComponentNow(Component& c) {
    c.dying_ = true;
    CallDisable(c);
    StopRoutines(c);
    // A component that never woke gets no OnDestroy, which keeps the hook paired with Awake.
    if (c.awoken_) CallHook(c, "OnDestroy", [&] { c.OnDestroy(); });
    // OnDestroy runs while the object may still be active and can start new routines; this second
    // pass ends those.
    StopRoutines(c);
    // The registry holds raw pointers, so the component must leave it before deletion.
    Unregister(c);
    auto& list = c.owner_->components_;
    auto at = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &c; });
    // Erasing the owning pointer deletes the component; the reference passed in is dead from here
    // on.
    if (at != list.end()) list.erase(at);
}

void Lifecycle::DestroyNow(SceneObject& o) {
    MarkDying(o);
    // Children first, latest first; then components, latest first.
    while (!o.children_.empty()) DestroyNow(*o.children_.back());
    while (!o.components_.empty()) DestroyComponentNow(*o.components_.back());
    std::unique_ptr<SceneObject> self;
    if (o.parent_) {
        auto& siblings = o.parent_->children_;
        auto at = std::find_if(siblings.begin(), siblings.end(),
                               [&](const auto& p) { return p.get() == &o; });
        if (at != siblings.end()) {
            // Moving ownership out first means the erase drops an empty slot, and the object's
            // destructor runs only after the sibling list is whole again.
            self = std::move(*at);
            siblings.erase(at);
        }
    } else if (o.scene_) {
        self = o.scene_->TakeRoot(o);
    }
    // `self` deletes the object here; every Ref to it now tests empty.
}

void Lifecycle::ApplyDeferredDestruction() {
    auto& queue = Core().destroyQueue;
    while (!queue.empty()) {
        // The entry is copied and popped before any hook runs, because hooks may append to this
        // queue. The loop then handles those additions in the same call.
        Ref<Object> next = queue.front();
        queue.pop_front();
        Object* target = next.get();
        // Already gone through an earlier entry: with a parent and then its child queued,
        // destroying the parent empties the child's Ref.
        if (!target) continue;
        if (auto* object = dynamic_cast<SceneObject*>(target))
            DestroyNow(*object);
        else if (auto* component = dynamic_cast<Component*>(target))
            DestroyComponentNow(*component);
    }
}

// [SECTION] routines

namespace detail {

void BeginWait(WaitState& wait, WaitKind kind, double length) {
    const TimeState& t = Core().time;
    wait.kind = kind;
    // ResumeRoutines compares this with the current frame to hold the routine back until a later
    // one.
    wait.frame = t.frameCount;
    if (kind == WaitKind::GameTime)
        wait.until = t.time + length;
    else if (kind == WaitKind::RealTime)
        wait.until = t.unscaledTime + length;
}

uint64_t StartChild(Routine&& child) {
    RoutineEntry* parent = Core().runningRoutine;
    ENGINE_ASSERT(parent, "a Routine was awaited outside a running routine");
    // The child belongs to the same component as its parent, so StopRoutines on that component
    // ends both.
    Component* owner = parent->owner.get();
    // Routine ids begin at 1, so 0 is never live and a wait on it counts as over.
    if (!owner) return 0;
    return Lifecycle::Start(*owner, std::move(child)).id;
}

}  // namespace detail

RoutineHandle Lifecycle::Start(Component& owner, Routine routine) {
    if (!routine) return {};
    // StopRoutines runs on deactivation, so starting on an inactive object would leave a routine
    // that had missed its stop.
    if (!owner.sceneObject().activeInHierarchy()) {
        Log::Error("Routine not started: '" + owner.name() + "' is not active (" +
                   owner.typeName() + ")");
        return {};
    }
    CoreState& core = Core();
    auto entry = std::make_unique<RoutineEntry>();
    entry->id = core.nextRoutineId++;
    entry->owner = Ref<Component>(&owner);
    // The entry now owns the coroutine frame, and Finish is what destroys it.
    entry->handle = routine.Release();
    RoutineEntry& e = *entry;
    // Listed before its first run, so a stop issued from inside the routine can find it. The
    // reference above stays valid when nested starts grow the vector, because each entry has its
    // own heap allocation.
    core.routines.push_back(std::move(entry));
    // Runs the body at once, up to its first suspension; a routine without one is already finished
    // when the handle is returned.
    Resume(e);
    return {e.id};
}

namespace {
void Finish(RoutineEntry& e) {
    // The coroutine must be suspended: destroying a running frame is undefined behaviour. The
    // entry stays listed, marked finished, until ResumeRoutines sweeps it out.
    if (e.handle) e.handle.destroy();
    e.handle = {};
    e.finished = true;
}
}  // namespace

void Lifecycle::Resume(RoutineEntry& e) {
    CoreState& core = Core();
    // Resumes nest when a routine starts another, so the outer one is put back as current
    // afterwards.
    RoutineEntry* previous = core.runningRoutine;
    core.runningRoutine = &e;
    e.running = true;
    // Drops the wait that just ended, so its data can't carry over into the next suspension.
    e.handle.promise().wait = {};
    e.handle.resume();
    e.running = false;
    core.runningRoutine = previous;
    if (e.handle.done()) {
        // An exception ends only this routine; it is logged here and doesn't reach the frame loop.
        if (auto error = e.handle.promise().error) {
            std::string what = "unknown exception";
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& ex) {
                what = ex.what();
            } catch (...) {
            }
            Component* owner = e.owner.get();
            Log::Error("Routine on '" + (owner ? owner->name() : std::string("?")) +
                       "' ended by an exception: " + what);
        }
        Finish(e);
    } else if (e.killed) {
        Finish(e);
    }
}

void Lifecycle::StopRoutines(const Component& owner) {
    if (!HasCore()) return;
    for (auto& e : Core().routines) {
        if (e->finished || e->owner.id() != owner.id()) continue;
        // A routine may stop its own component from inside its body. Its frame is in use then, so
        // the request is left for Resume to carry out.
        if (e->running)
            e->killed = true;
        else
            Finish(*e);
    }
}

// Ends just the entry with this id. A child routine it was awaiting has its own entry and isn't
// touched here.
void Lifecycle::Stop(RoutineHandle handle) {
    if (!handle || !HasCore()) return;
    for (auto& e : Core().routines) {
        if (e->id != handle.id || e->finished) continue;
        if (e->running)
            e->killed = true;
        else
            Finish(*e);
    }
}

bool Lifecycle::IsRoutineLive(uint64_t id) {
    for (const auto& e : Core().routines)
        if (e->id == id) return !e->finished;
    // Finished entries are swept out, so an unknown id means the routine is over.
    return false;
}

void Lifecycle::ResumeRoutines() {
    CoreState& core = Core();
    const TimeState& t = core.time;
    // Fixed at the start: routines started during the loop are appended and have already run to
    // their first suspension, so they wait for the next pass.
    const std::size_t count = core.routines.size();
    for (std::size_t i = 0; i < count; ++i) {
        RoutineEntry& e = *core.routines[i];
        if (e.finished) continue;
        // The owner was deleted, so there is no component left to run for.
        if (!e.owner) {
            Finish(e);
            continue;
        }
        const detail::WaitState& w = e.handle.promise().wait;
        if (w.frame >= t.frameCount) continue;  // a wait never ends in the frame it began
        bool ready = false;
        switch (w.kind) {
            case detail::WaitKind::GameTime:
                ready = t.time + kWaitEpsilon >= w.until;
                break;
            case detail::WaitKind::RealTime:
                ready = t.unscaledTime + kWaitEpsilon >= w.until;
                break;
            case detail::WaitKind::Frame:
                ready = true;
                break;
            case detail::WaitKind::Condition:
                ready = w.done();
                break;
            case detail::WaitKind::Child:
                // A child is listed after its parent, so the parent is checked first. A child that
                // ends later in this pass frees its parent in the next one.
                ready = !IsRoutineLive(w.child);
                break;
            case detail::WaitKind::None:
                ready = true;
                break;
        }
        if (ready) Resume(e);
    }
    // Removal waits until the loop is over; erasing earlier would shift the indexes still to be
    // visited.
    std::erase_if(core.routines, [](const auto& e) { return e->finished; });
}

void Lifecycle::DestroyAllRoutines() {
    if (!HasCore()) return;
    // No routine may be running here, since each frame is destroyed unconditionally. Entries
    // already finished have an empty handle and aren't destroyed twice.
    for (auto& e : Core().routines) Finish(*e);
    Core().routines.clear();
}

}  // namespace engine
