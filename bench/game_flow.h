// What the in-process game benchmarks ask of the game's screens: whether a canvas is shown,
// whether the loading canvas is up, and the device profile they all run on.
#pragma once

#include <string>

#include "engine/core/SceneObject.h"
#include "engine/platform/Application.h"
#include "engine/platform/DeviceProfile.h"
#include "game/core/GameManager.h"
#include "game/title/UguiCanvas.h"

namespace bench {

inline bool Shown(const char* canvas) {
    engine::SceneObject* o = engine::SceneObject::FindActive(canvas);
    auto* c = o ? o->GetComponent<Tavrek::Fyndle17::UguiCanvas>() : nullptr;
    return c && c->isShown();
}

inline bool LoadingShown() {
    Tavrek::Fyndle17::GameManager* gm = Tavrek::Fyndle17::GameManager::Instance();
    return gm && gm->canvasLoading && gm->canvasLoading->isShown();
}

// The Japanese phone's profile of the source tree; false with `error` set when unreadable.
inline bool ApplyPhoneProfile(const std::string& sourceDir, std::string& error) {
    const std::string path = sourceDir + "/devices/android-phone-ja.json";
    engine::DeviceProfileResult profile = engine::LoadDeviceProfile(path);
    if (!profile) {
        error = "device profile " + path + ": " + profile.error;
        return false;
    }
    engine::Application::ApplyDeviceProfile(*profile.profile);
    return true;
}

}  // namespace bench
