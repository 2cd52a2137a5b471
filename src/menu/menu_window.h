// The menu window: one borderless top-most layered window at the cursor that
// shows the panel, follows the mouse, runs the clicked command and closes when
// the user looks elsewhere. At most one is open; `world::activeMenu` holds it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "menu/layout.h"
#include "menu/masks.h"
#include "platform/win32_api.h"
#include "toy/world.h"

namespace zibber {

struct menuWin {
    handle hwnd = 0;
    handle memDC = 0;
    handle bmp = 0;
    std::span<std::uint32_t> px;  // the section's memory; premultiplied after each render
    std::int64_t w = 0;
    std::int64_t h = 0;
    geo g;
    masks mk;  // the window's shape, made once per opening
    std::vector<cell> cells;
    std::int64_t hover = -1;  // index into `cells`, -1 for none
    ballRef target;           // not owned: may have been removed since
    bool closing = false;

    // Paints the whole menu, draws its texts and presents it in place.
    void render();
    // Releases the capture, destroys the window and the GDI objects and
    // clears `activeMenu`; a second call does nothing. Whoever calls it must
    // hold its own reference to the menu, since `activeMenu` lets go here.
    void close();
    // Runs command `id` for the target, if it still lives, then repaints the
    // menu or closes it.
    void activate(std::int64_t id);
    // The index of the first clickable cell under (mx, my), or -1.
    std::int64_t hitTest(std::int64_t mx, std::int64_t my) const;
    // Whether (mx, my) lies on the panel itself (not the shadow strip).
    bool insidePanel(std::int64_t mx, std::int64_t my) const;
};

// Opens a new menu for `target` (or none) at the mouse cursor, closing any
// open menu first.
void openMenu(const ballRef& target);

// The window procedure of the menu's window class.
lresult menuProc(handle hwnd, std::uint32_t message, wparam wParam, lparam lParam);

}  // namespace zibber
