#include "app/AppScenes.h"

#include "engine/render/Texture.h"
#include "game/scenes/GameScenes.h"

namespace app {

std::string RegisterAppScenes(const AppContext& context) {
    // A run that draws on screen decodes its pictures on worker threads from the moment they
    // are loaded (the menu atlas at registration below, while the window opens); a headless
    // run decodes only what a screenshot draws.
    engine::Texture::SetDecodeAhead(!context.headless);
    RegisterSampleScene();
    return Tavrek::Fyndle17::Scenes::RegisterGameScenes(context.assets);
}

}  // namespace app
