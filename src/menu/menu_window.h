// The menu window: one borderless top-most layered window at the cursor that
// shows the panel, follows the mouse, runs the clicked command and closes when
// the user looks elsewhere. At most one is open; `world::activeMenu` holds it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "menu/layout.h"
#include "menu/masks.h"
#include "platform/win32_api.h"
#include "world/world.h"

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
    // Narrowed cuts of the menu fonts for texts too wide for their
    // rectangles, made when first needed and deleted by `close`.
    struct narrowFont {
        bool title = false;
        std::int64_t charWidth = 0;
        handle font = 0;
    };
    std::vector<narrowFont> narrowFonts;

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

// The average character width in pixels that makes a text, too wide for
// `room` pixels in its font's own proportions, fit them in that font
// narrowed, for a font `height` pixels high: the widest at which `widthAt`
// (the text's width at a character width; none when no such font can be
// made) fits, but never narrower than the least share of the height at which
// the letters still read; that narrowest width when nothing fits.
std::int64_t fittedCharWidth(std::int64_t height, std::int64_t room,
                             const std::function<std::optional<std::int64_t>(std::int64_t)>& widthAt);

// Opens a new menu for `target` (or none) at the mouse cursor, closing any
// open menu first.
void openMenu(const ballRef& target);

// The window procedure of the menu's window class.
lresult menuProc(handle hwnd, std::uint32_t message, wparam wParam, lparam lParam);

}  // namespace zibber
