#include "app/AppScenes.h"

#include "game/scenes/GameScenes.h"

namespace app {

std::string RegisterAppScenes(const AppContext& context) {
    RegisterSampleScene();
    return Tavrek::Fyndle17::Scenes::RegisterGameScenes(context.assets);
}

}  // namespace app
