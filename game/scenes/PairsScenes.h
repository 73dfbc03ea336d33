// The scenes of the pairs game: "Game0101" to "Game0105".
//
// Each holds "Background" (the stage picture bg<stage>, behind everything, covering the whole
// visible world), "Items" (the board parent), "GameController" (the stage class, wired to the
// board, the item template and the completion effect), one "Mob" low on the screen (its
// animator's "Action" trigger, a tap collider, the stage's mob type) and "CompleteEffect".
// The item template of a stage is the resource "Item<stage>": an item of the stage's variant,
// a box collider on its own object, the cover "Cover" and the picture "Picture" (with the
// open card frame "Card" behind it), sized about 3 x 3.5 world units.
//
// Pictures come from the atlas "game<stage>" (chara<stage>_NN, cover<stage>, card<stage>,
// mob<stage>) and the image bg<stage>; missing pictures leave plain but tappable objects.
#pragma once

#include "game/scenes/GameArt.h"

namespace Tavrek::Fyndle17::Scenes {

// Registers the five stage scenes and their item templates, reading the stage atlases from
// art.assets() on first use, and the fields automation reads (Item01, Game01, Mob).
void RegisterPairsStages(GameArt& art);

}  // namespace Tavrek::Fyndle17::Scenes
