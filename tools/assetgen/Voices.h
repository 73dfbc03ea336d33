// Voices: one note of one instrument, rendered on its own.
//
// Each kind of Instrument has its own voice (see Score.h for the kinds and parameters). A
// voice renders mono samples from the note's first frame to the end of its release; the
// renderer pans, scales by gain and velocity, and mixes them. Drums ring out by their own
// time constants and ignore the note's length; every other kind holds for the note's length
// and then releases.
//
// Voices start from silence and end in silence (a short linear rise and a release that
// reaches zero), so no note clicks on or off.
#pragma once

#include <vector>

#include "Score.h"

namespace assetgen {

std::vector<float> RenderNote(const Instrument& instrument, const Note& note);

}  // namespace assetgen
