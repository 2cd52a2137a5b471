// The menu window.
#pragma once

#include "toy/world.h"

namespace zibber {

// Opens a new menu for `target` (or none) at the mouse cursor, closing any
// open menu first.
void openMenu(const ballRef& target);

}  // namespace zibber
