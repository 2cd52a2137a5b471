/*
 * Turns one display scale into the complete menu: lengths are scaled and rounded first, then
 * stacked into a column of y positions, and finally cells are appended from top to bottom against
 * those positions. Captions and hints come from the command table, so positions live here and
 * wording lives there. Cell coordinates count from the bitmap's corner and so include the margin,
 * whereas the panel's width and height exclude it. A cell's place in the list is the index that
 * hit testing returns and hovering stores.
 */
#include "menu/layout.h"

#include <algorithm>

#include "core/rounding.h"
#include "menu/command_table.h"

namespace zibber {

namespace {

// Appends a cell with its rectangle snapped to whole pixels. The far edges
// are rounded where they lie, so neighbours never overlap or part.
void addCell(std::vector<cell>& cells, std::int64_t id, std::int64_t kind, std::string_view label, double x, double y,
             double w, double h) {
    const double x0 = roundHalfAway(x);
    const double y0 = roundHalfAway(y);
    cells.push_back(cell{id, kind, std::string(label), x0, y0, roundHalfAway(x + w) - x0, roundHalfAway(y + h) - y0});
}

}  // namespace

menuLayout layoutMenu(double dpiScale) {
    const double s = 0.62 * dpiScale;
    // Each length is rounded once, here, so the sums below stay whole. At dpiScale 1, s is 0.62
    // and R(36) turns 22.32 into 22.
    auto R = [s](double k) { return roundHalfAway(k * s); };
    const double pad = R(10);
    const double pw = R(304);
    const double inset = R(13);
    const double gap = R(5);
    const double rowH = R(36);
    const double titleH = R(54);
    const double gapT = R(7);
    const double sceneH = R(96);
    const double gapS = R(8);
    const double sepH = R(11);
    const double indent = R(4);
    const double labelH = R(20);
    const double arrowH = R(58);
    const double statusH = R(30);

    const double left = pad + inset;
    const double cw = pw - 2 * inset;
    const double half = floorDown((cw - gap) / 2);
    const double pitch = rowH + gap;
    const double rightX = left + half + gap;
    // The right column takes the odd pixel: at dpiScale 1, cw is 172 and gap 3, so half is 84 and
    // rightW 85.
    const double rightW = cw - half - gap;

    const double y0 = pad + inset;
    const double y1 = y0 + titleH + gapT;
    const double y2 = y1 + sceneH + gapS;
    // A pitch carries its own trailing gap, so whatever follows a block of rows already stands one
    // gap below it.
    const double y3 = y2 + 4 * pitch;
    const double y4 = y3 + sepH + gap;
    const double y5 = y4 + labelH;
    const double y6 = y5 + arrowH + gap;
    const double y7 = y6 + sepH + gap;
    // Five rows: three pairs of switches and two full-width ones. A row added to a block must also
    // raise its multiplier, or the cells below overlap it.
    const double y8 = y7 + 5 * pitch;
    const double y9 = y8 + pitch;
    const double y10 = y9 + sepH + gap;
    const double y11 = y10 + 2 * pitch;

    menuLayout out;
    std::vector<cell>& c = out.cells;
    c.reserve(32);
    // A command's cell, captioned as its record says; a decorative one.
    auto add = [&](command id, std::int64_t kind, double x, double y, double w, double h) {
        addCell(c, idOf(id), kind, commandInfoOf(idOf(id)).label, x, y, w, h);
    };
    auto decor = [&](std::int64_t kind, const char* label, double y, double h) {
        // Id 0 makes the hit test pass over the cell.
        addCell(c, 0, kind, label, left, y, cw, h);
    };
    auto full = [&](command id, std::int64_t kind, double y) { add(id, kind, left, y, cw, rowH); };
    auto pair = [&](command idL, command idR, std::int64_t kind, double y) {
        add(idL, kind, left, y, half, rowH);
        add(idR, kind, rightX, y, rightW, rowH);
    };

    decor(cellTitle, "Zibber", y0, titleH);
    decor(cellScene, "", y1, sceneH);
    pair(command::newBall, command::addFive, cellButton, y2);
    pair(command::clone, command::addTwenty, cellButton, y2 + pitch);
    pair(command::smaller, command::bigger, cellButton, y2 + 2 * pitch);
    pair(command::style, command::recolor, cellButton, y2 + 3 * pitch);
    decor(cellSeparator, "", y3, sepH);
    // The caption is indented yet keeps the full content width.
    addCell(c, 0, cellLabel, "Gravity", left + indent, y4, cw, labelH);

    // The pixels five equal buttons cannot share widen the leftmost ones.
    const double bw = floorDown((cw - 4 * gap) / 5);
    const double extra = cw - 5 * bw - 4 * gap;
    constexpr command gravities[5] = {command::gravityDown, command::gravityUp, command::gravityLeft,
                                      command::gravityRight, command::zeroGravity};
    for (int i = 0; i < 5; ++i) {
        const double di = i;
        // Each button shifts by the widened ones before it. At dpiScale 1.5, cw is 259, gap 5, bw
        // 47 and extra 4: four buttons are 48 wide, and the last starts at 212 and ends at 259.
        add(gravities[i], cellGravity, left + di * (bw + gap) + std::min(di, extra), y5, di < extra ? bw + 1 : bw,
            arrowH);
    }

    decor(cellSeparator, "", y6, sepH);
    pair(command::magnet, command::collide, cellToggle, y7);
    pair(command::bouncy, command::slowMo, cellToggle, y7 + pitch);
    pair(command::freeze, command::wind, cellToggle, y7 + 2 * pitch);
    full(command::desktopIcons, cellToggle, y7 + 3 * pitch);
    full(command::dither, cellToggle, y7 + 4 * pitch);
    full(command::shakeAll, cellButton, y8);
    decor(cellSeparator, "", y9, sepH);
    pair(command::popBall, command::popOthers, cellButton, y10);
    full(command::quit, cellQuit, y10 + pitch);
    decor(cellStatus, "", y11, statusH);

    // The y positions began at pad, so it is subtracted to leave the panel's own height.
    out.g = geo{pad, pw, y11 + statusH + inset - pad, 0, s};
    return out;
}

std::string_view hintFor(std::int64_t id) { return commandInfoOf(id).hint; }

}  // namespace zibber
