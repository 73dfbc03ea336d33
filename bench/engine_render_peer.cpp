// Peer program of render_bench: the engine showing the benchmark's picture once, as an app
// would: an Engine on the system clock, a device profile, one registered scene holding a camera
// and the 2,000 sprite renderers, the SDL window backend with its software renderer, Boot, one
// frame (which presents in its draw phase), then one byte to the file descriptor given as its
// argument, shutdown, its peak memory on the same descriptor, exit. The window has the bare
// peer's size (the screen unscaled) so that both blit the same pixels. Links the engine, not
// the benchmark library.
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/backend/SdlBackend.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/loop/Engine.h"
#include "engine/platform/Application.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "render_engine_scene.h"

int main(int argc, char** argv) {
    using namespace render_peer;
    const int signalFd = argc > 1 ? std::atoi(argv[1]) : -1;
    engine::Application::ApplyDeviceProfile(
        engine::DeviceProfile{.screenWidth = kScreenWidth, .screenHeight = kScreenHeight});
    engine::Engine eng(engine::Engine::Settings{.clock = std::make_unique<engine::SystemClock>()});
    engine::SceneRegistry::Register("Bench", [](engine::Scene& scene) {
        AddDiscScene([&scene](const char* name) -> engine::SceneObject& {
            return scene.CreateObject(name);
        });
    });
    {
        engine::SdlBackend backend(eng, engine::SdlBackendSettings{.title = "engine",
                                                                   .softwareRenderer = true,
                                                                   .windowWidth = kScreenWidth,
                                                                   .windowHeight = kScreenHeight});
        if (!backend.ok()) return 3;
        eng.Boot("Bench");
        eng.Frame();
        if (backend.presentedFrames() != 1) return 4;
        if (signalFd >= 0) {
            const char byte = 1;
            if (write(signalFd, &byte, 1) != 1) return 5;
        }
    }
    ReportPeakMemory(signalFd);
    return 0;
}
