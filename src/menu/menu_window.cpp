#include "menu/menu_window.h"

namespace zibber {

// The menu window lands with the menu; until then a right click shows nothing.
void openMenu(const ballRef&) {}

lresult menuProc(handle hwnd, std::uint32_t message, wparam wParam, lparam lParam) {
    return win->DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace zibber
