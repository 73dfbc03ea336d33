/*
 * Creates the CoreState that the core reaches through Core() and runs the frame's core steps on
 * it, leaving the work on single components and scenes to Lifecycle. AdvanceTime goes first in a
 * frame so that later hooks read the new times. The destructor only drops the state; orderly
 * unloading is left to UnloadEverything, which needs the session still current.
 */
#include "engine/core/CoreSession.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/core/Assert.h"
#include "engine/core/Lifecycle.h"

namespace engine {
namespace {
template <class F>
void ForEachRegistered(F&& f) {
    // Snapshot: a hook may create or destroy components.
    std::vector<Ref<Component>> snapshot(Core().components.begin(), Core().components.end());
    // A component destroyed by an earlier hook of this pass reads as null and is skipped; one
    // created during the pass is not visited.
    for (auto& ref : snapshot)
        if (Component* c = ref.get()) f(*c);
}
}  // namespace

CoreSession::CoreSession(const Clock& clock, double maximumDeltaTime) {
    // Checked before anything is allocated, so a handler that throws leaves the existing session
    // current.
    ENGINE_ASSERT(!HasCore(), "an engine::Engine already exists; destroy it before making another");
    auto* core = new CoreState;
    SetCore(core);
    core->persistent = std::make_unique<Scene>("Persistent");
    core->persistent->loaded_ = true;
    core->persistent->persistent_ = true;
    core->time.clock = &clock;
    core->time.maximumDeltaTime = maximumDeltaTime;
    core->time.lastClock = core->time.startClock = clock.Now();
}

bool CoreSession::exists() {
    return HasCore();
}

CoreSession::~CoreSession() {
    CoreState& core = Core();
    // Cleared before the delete, so code run by the deletion finds no current session.
    SetCore(nullptr);
    delete &core;
}

void CoreSession::UnloadEverything() {
    CoreState& core = Core();
    while (!core.scenes.empty()) Lifecycle::UnloadScene(*core.scenes.back());
    while (!core.persistent->roots_.empty()) Lifecycle::DestroyNow(*core.persistent->roots_.back());
    Lifecycle::ApplyDeferredDestruction();
    Lifecycle::DestroyAllRoutines();
}

double CoreSession::AdvanceTime(double now, double exactDelta) {
    TimeState& t = Core().time;
    double real = exactDelta >= 0 ? exactDelta : std::max(0.0, now - t.lastClock);
    t.lastClock = now;
    t.unscaledDeltaTime = real;
    t.unscaledTime += real;
    // Only scaled time is capped, and the cap comes before the scale: a real delta of 0.4 with a
    // maximum of 0.1 and a scale of 0.5 gives 0.05, while unscaledTime grows by 0.4.
    t.deltaTime = std::min(real, t.maximumDeltaTime) * t.timeScale;
    t.time += t.deltaTime;
    ++t.frameCount;
    return real;
}

void CoreSession::RunStarts() {
    CoreState& core = Core();
    core.startScratch.clear();
    // The swap empties pendingStart before any hook runs, so a component queued by a Start waits
    // for the next call and the list being walked does not change.
    core.startScratch.swap(core.pendingStart);
    std::sort(core.startScratch.begin(), core.startScratch.end(),
              [](const Ref<Component>& a, const Ref<Component>& b) {
                  return Lifecycle::SerialOf(a) < Lifecycle::SerialOf(b);
              });
    for (auto& ref : core.startScratch) {
        Component* c = ref.get();
        if (c) Lifecycle::RunStart(*c);
    }
}

void CoreSession::RunUpdates() {
    CoreState& core = Core();
    core.updateScratch.assign(core.components.begin(), core.components.end());
    for (std::size_t i = 0; i < core.updateScratch.size(); ++i)
        Lifecycle::RunUpdate(*core.updateScratch[i]);
}

void CoreSession::ResumeRoutines() {
    Lifecycle::ResumeRoutines();
}

void CoreSession::ProgressSceneOperations() {
    Lifecycle::ProgressSceneOperations();
}

void CoreSession::ApplyDeferredDestruction() {
    Lifecycle::ApplyDeferredDestruction();
}

void CoreSession::BroadcastPause(bool paused) {
    ForEachRegistered([paused](Component& c) { Lifecycle::RunPause(c, paused); });
}

void CoreSession::BroadcastQuit() {
    ForEachRegistered([](Component& c) { Lifecycle::RunQuit(c); });
}

}  // namespace engine
