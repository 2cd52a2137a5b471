// The mouse on a ball: grab, drag and throw with the left button, a double
// click for the next pattern with new colours, the right button for the menu,
// the middle button to pop, the wheel to resize.
#pragma once

#include <cstdint>

#include "platform/win32_api.h"

namespace zibber {

// The window procedure of every ball window.
lresult wndProc(handle hwnd, std::uint32_t message, wparam wParam, lparam lParam);

}  // namespace zibber
