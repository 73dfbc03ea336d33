// The game's scenes: the first scene (never unloaded) and the title scene "Title".
//
// First scene "Main": "Main Camera" (the world camera), "UICamera" (the canvases' camera; it
// draws no world), "SoundManager" (every music and effect of its tables, read from the asset
// folder), "GameManager", "CanvasLoading" (the loading canvas, over everything) and
// "CanvasGame" (back and retry over a running game), "CanvasBanner" (the strip of the banner
// band). Every screen keeps what a player reads or taps in a "FitArea" (UiKit::FitArea); the
// world camera keeps the stage boards in the same area (FitWorldCamera).
//
// "Title": "Canvas" (the menus' backdrop), "CanvasTitle", "CanvasGameSelect",
// "CanvasStageSelectGame01" to "03" (five stages each), "CanvasSettings" (settings and credit
// views), the dialogs' canvases "CanvasLine", "CanvasReviewDialog", "CanvasCommonDialog", and
// "TitleController", wired to all of them. The screens start hidden: the game manager opens
// the title or the game select.
//
// Buttons are at least 220 canvas units across (over 12 mm on a 420 dpi phone). Texts are
// Japanese on Japanese devices and English elsewhere.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Scene.h"
#include "game/scenes/GameArt.h"

namespace Tavrek::Fyndle17::Scenes {

inline constexpr std::string_view kFirstSceneName = "Main";
inline constexpr const char* kMenuAtlas = "menu";

// Registers the builders of "Main" and "Title" and the fields automation reads; the scenes
// take their pictures and sounds from `assets`. Returns the first scene's name.
std::string RegisterGameScenes(const std::filesystem::path& assets);

void BuildFirstScene(engine::Scene& scene, GameArt& art);
void BuildTitleScene(engine::Scene& scene, GameArt& art);

}  // namespace Tavrek::Fyndle17::Scenes
