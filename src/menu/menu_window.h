// The menu window.
#pragma once

#include "toy/world.h"

namespace zibber {

// Opens a new menu for `target` (or none) at the mouse cursor, closing any
// open menu first.
void openMenu(const ballRef& target);

// The window procedure of the menu's window class.
lresult menuProc(handle hwnd, std::uint32_t message, wparam wParam, lparam lParam);

}  // namespace zibber
