// The little picture under the menu's title: a sunset over mountains, a
// checkered floor melting into haze, and five glossy balls standing on it.
#pragma once

#include "menu/canvas.h"
#include "menu/layout.h"

namespace zibber {

// Paints the scene into the cell's rectangle at layout scale `s` with line
// thickness `T`. The clip it sets for the picture is off again on return.
void paintScene(canvas& cv, const cell& c, double s, double T);

}  // namespace zibber
