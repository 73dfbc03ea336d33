// The scenes the app can boot, and which one it boots first.
//
// Exactly one source file of the app defines RegisterAppScenes: for now the sample scene
// (SampleScene.cpp); the game replaces that file with one that registers its own scenes and
// names its first scene. The app calls it once, before the engine boots, and boots the name it
// returns unless --scene names another registered scene.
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

}  // namespace app
