// RuntimeInitializer: the start-up hook that creates the access logger before the first scene
// loads.
//
// Before the first scene: logs "TavrekAccessLogger RuntimeInitializer::InitializeBeforeSceneLoad()
// called." and creates "TavrekAccessLogger" from the resource store's template of that name (a
// root object of the persistent scene, named as its template; game/startup/ServiceObjects.h).
// There is no after-first-scene hook.
//
// Registration is explicit, as for the Firebase hook (a static registrar in a static library
// would be dropped by the linker):
//   RegisterAccessLoggerTemplates();      // the object template
//   RegisterAccessLoggerStartupHooks();   // the hook, before Engine::Boot
// A missing template is logged as an error and the run goes on without an access logger.
//
// Main thread only.
#pragma once

namespace Tavrek::Helper::TavrekAccessLogger {

class RuntimeInitializer {
  public:
    RuntimeInitializer() = delete;

  private:
    friend void RegisterAccessLoggerStartupHooks();

    static void InitializeBeforeSceneLoad();
};

// Registers the before-first-scene hook with engine::StartupHooks.
void RegisterAccessLoggerStartupHooks();

// Registers the object template "TavrekAccessLogger" (one root object holding the component of
// the same name) with engine::Resources.
void RegisterAccessLoggerTemplates();

}  // namespace Tavrek::Helper::TavrekAccessLogger
