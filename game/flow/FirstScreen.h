// FirstScreen: what happens before the first screen: the remote-configuration fetch, and the
// loading canvas while it takes long.
//
// - Fetch(fetchEnd): starts the fetch of the remote-configuration holder, which calls
//   `fetchEnd` once on the main thread whether it succeeds or fails. Without a holder there is
//   nothing to wait for: `fetchEnd` runs in the next frame with the defaults (logged).
// - ShowLoadingWhileWaiting: a routine that shows the loading canvas when the fetch has not
//   ended after a second, so a slow configuration server does not hold a blank screen for its
//   whole time-out; StopWaiting (the fetch has ended) keeps it from showing, and Shown (the
//   first screen is there) hides it again if it did.
//
// Main thread only.
#pragma once

#include <functional>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace Tavrek::Fyndle17 {

class UguiCanvas;

class FirstScreen {
  public:
    // How long the first screen may wait before the loading canvas shows.
    static constexpr double kWaitBeforeLoadingSeconds = 1.0;

    static void Fetch(std::function<void()> fetchEnd);

    engine::Routine ShowLoadingWhileWaiting(engine::Ref<UguiCanvas> loading);
    void StopWaiting() { waitOver_ = true; }
    void Shown(UguiCanvas* loading);

  private:
    bool waitOver_ = false;
    bool loadingShown_ = false;
};

}  // namespace Tavrek::Fyndle17
