// The scenes the app can boot, and which one it boots first.
//
// RegisterAppScenes registers the game's scenes (game/scenes) and the engine's sample scene
// "Sample", and names the game's first scene. The app calls it once, before the engine boots,
// and boots the name it returns unless --scene names another registered scene.
#pragma once

#include <filesystem>
#include <string>

namespace app {

struct AppContext {
    std::filesystem::path assets;  // --assets, resolved
    bool headless = false;
};

// Registers every scene builder (engine::SceneRegistry) and the fields the scenes expose to
// automation; returns the name of the first scene.
std::string RegisterAppScenes(const AppContext& context);

// The sample scene alone (SampleScene.cpp).
void RegisterSampleScene();

}  // namespace app
