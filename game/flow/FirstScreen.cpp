/*
 * Starts the configuration fetch and covers a slow one with the loading canvas. waitOver_ stops a
 * canvas that has not appeared yet, while loadingShown_ tells Shown whether there is one to hide.
 */
#include "game/flow/FirstScreen.h"

#include <utility>

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "game/remoteconfig/FirebaseRemoteConfigVariables.h"
#include "game/title/UguiCanvas.h"

namespace Tavrek::Fyndle17 {

void FirstScreen::Fetch(std::function<void()> fetchEnd) {
    using Tavrek::Helper::Firebase::FirebaseRemoteConfigVariables;
    if (FirebaseRemoteConfigVariables* config = FirebaseRemoteConfigVariables::Instance()) {
        config->Fetch(std::move(fetchEnd));
        return;
    }
    // Go on as a fetch that failed at once would.
    engine::Log::Warning(
        "GameManager: no remote configuration holder; continuing with the defaults");
    // Posted instead of called directly, so that fetchEnd does not run inside the caller's own
    // call to Fetch.
    engine::MainThread::Post(std::move(fetchEnd));
}

engine::Routine FirstScreen::ShowLoadingWhileWaiting(engine::Ref<UguiCanvas> loading) {
    co_await engine::WaitRealSeconds{kWaitBeforeLoadingSeconds};
    // Tested after the wait, because the fetch may have ended or the canvas been destroyed
    // meanwhile.
    if (waitOver_ || !loading) co_return;
    loadingShown_ = true;
    loading->Show();
}

void FirstScreen::Shown(UguiCanvas* loading) {
    // Keeps a canvas that this object did not show from being hidden here.
    if (!loadingShown_) return;
    loadingShown_ = false;
    if (loading) loading->Hide();
}

}  // namespace Tavrek::Fyndle17
