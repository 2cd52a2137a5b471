// The painter of the whole menu bitmap: backdrop, panel, every cell by its
// kind, and the retro ordered dither. The texts are not drawn here: they are
// handed back for the window to draw with the system's text renderer.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "menu/canvas.h"
#include "menu/command_table.h"
#include "menu/layout.h"
#include "menu/masks.h"

namespace zibber {

// What the menu shows of the world, taken afresh for every repaint.
struct menuState {
    std::int64_t hover = -1;  // index of the hovered cell, or -1
    double gx = 0;            // gravity now in force
    double gy = 0;
    std::array<bool, settingCount> on{};  // by setting, what the switches show
    std::int64_t n = 0;  // live balls
};

// Text colours, red, green, blue on 0..255.
using textColour = std::array<std::int64_t, 3>;
inline constexpr textColour txtInk{22, 18, 62};
inline constexpr textColour txtHover{255, 255, 255};
inline constexpr textColour txtQuit{170, 0, 40};
inline constexpr textColour txtEmboss{255, 255, 255};
inline constexpr textColour txtStatus{140, 255, 220};
inline constexpr textColour txtTitle{255, 240, 90};

// Paints every pixel of the canvas for the given cells and state and returns
// the texts to draw on top, in drawing order. `mk` must describe the
// canvas's size; otherwise nothing is painted and no text is returned.
std::vector<textItem> paintMenu(canvas& cv, std::span<const cell> cells, const masks& mk, const geo& g,
                                const menuState& st);

// Quantises every panel pixel (coverage above 0) to `levels` values per
// channel with a 4 by 4 ordered dither, making it opaque; the rest is left as
// it is. Fewer than two levels, or masks of another size, change nothing.
void ditherPass(canvas& cv, const masks& mk, std::int64_t levels);

}  // namespace zibber
