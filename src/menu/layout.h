// The menu's fixed design as data: the panel geometry, the cells (rectangles
// with a command id, a kind and a caption) and the hint of every command.
// Pure: nothing here reads the world or the platform.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zibber {

// The panel and its transparent margin, in bitmap pixels. Every length is a
// whole number held in a double; `s` is the unrounded layout scale.
struct geo {
    double pad = 0;  // margin on every side; holds the drop shadow
    double pw = 0;   // panel width
    double ph = 0;   // panel height
    double rad = 0;  // corner radius; the layout always makes it 0
    double s = 0;    // layout scale, 0.62 x dpiScale
};

// How a cell is painted and whether it can be clicked.
inline constexpr std::int64_t cellTitle = 0;
inline constexpr std::int64_t cellScene = 1;
inline constexpr std::int64_t cellLabel = 2;
inline constexpr std::int64_t cellSeparator = 3;
inline constexpr std::int64_t cellButton = 4;
inline constexpr std::int64_t cellQuit = 5;
inline constexpr std::int64_t cellToggle = 6;
inline constexpr std::int64_t cellGravity = 7;
inline constexpr std::int64_t cellStatus = 8;

// One rectangle of the menu. `id` 0 marks a decorative cell: never hovered,
// never clicked, no hint.
struct cell {
    std::int64_t id = 0;
    std::int64_t kind = 0;
    std::string label;
    double x = 0, y = 0, w = 0, h = 0;
};

// A text the painter leaves for the window to draw with the system's text
// renderer: one line, centred vertically in its rectangle.
struct textItem {
    std::string s;
    double x = 0, y = 0, w = 0, h = 0;
    std::array<std::int64_t, 3> col{};  // red, green, blue, 0..255
    bool center = false;                // centred across; else left-aligned
    bool title = false;                 // the title font; else the label font
};

struct menuLayout {
    std::vector<cell> cells;  // a cell's position here is its index (the hover)
    geo g;
};

// The 32 cells and the geometry at a display scale.
menuLayout layoutMenu(double dpiScale);

// The status-bar hint of a command id; a welcome for anything else.
std::string_view hintFor(std::int64_t id);

}  // namespace zibber
