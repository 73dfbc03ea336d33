// RuntimeInitializer: the start-up hook that creates the analytics utility and the
// remote-configuration holder before the first scene loads.
//
// Before the first scene: logs its line, creates "FirebaseAnalyticsUtility" and then
// "FirebaseRemoteConfigVariables" from the resource store's templates of those names (each a
// root object of the persistent scene, named as its template; game/startup/ServiceObjects.h),
// then sends the four start-up user properties. After the first scene: logs its line.
//
// Registration is explicit, because a static registrar in a static library is dropped by the
// linker when nothing else references its object file:
//   RegisterFirebaseTemplates();      // the two object templates (scene/resource set-up)
//   RegisterFirebaseStartupHooks();   // both hooks, before Engine::Boot
// Call each once per process (tests: once per cleared table); registering the hooks twice runs
// them twice. The engine runs each stage once per process.
//
// A missing template is not papered over: the hook logs an error and stops there, and the
// services it was to create are absent for the run (their Instance() stays null).
//
// Main thread only.
#pragma once

namespace Tavrek::Helper::Firebase {

class RuntimeInitializer {
  public:
    RuntimeInitializer() = delete;

  private:
    friend void RegisterFirebaseStartupHooks();

    static void InitializeBeforeSceneLoad();
    static void InitializeAfterSceneLoad();
};

// Registers the before-first-scene and after-first-scene hooks with engine::StartupHooks.
void RegisterFirebaseStartupHooks();

// Registers the object templates "FirebaseAnalyticsUtility" and "FirebaseRemoteConfigVariables"
// (each one root object holding the component of the same name) with engine::Resources.
void RegisterFirebaseTemplates();

}  // namespace Tavrek::Helper::Firebase
