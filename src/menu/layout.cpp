/*
 * Turns a display scale into the finished menu: whole-pixel cells, the panel geometry and a hint
 * for every command. layoutMenu first scales and rounds its base lengths, then stacks them into
 * row positions, and last appends the cells through addCell. The command ids given to the cells
 * are the same numbers that index the hint table in hintFor, so the two must change together. No
 * state is kept between calls.
 */
#include "menu/layout.h"

#include <algorithm>
#include <iterator>

#include "core/rounding.h"

namespace zibber {

namespace {

// Appends a cell with its rectangle snapped to whole pixels. The far edges
// are rounded where they lie, so neighbours never overlap or part.
void addCell(std::vector<cell>& cells, std::int64_t id, std::int64_t kind, const char* label, double x, double y,
             double w, double h) {
    const double x0 = roundHalfAway(x);
    const double y0 = roundHalfAway(y);
    // Example: x = 2.4 and w = 3.4 give a left edge of 2 and a right edge of 6, so the width is 4,
    // where rounding w alone would give 3. A neighbour starting at 5.8 also begins at 6.
    cells.push_back(cell{id, kind, label, x0, y0, roundHalfAway(x + w) - x0, roundHalfAway(y + h) - y0});
}

}  // namespace

menuLayout layoutMenu(double dpiScale) {
    const double s = 0.62 * dpiScale;
    // Each length is rounded by itself, so the sums below stay whole. At dpiScale 1, R(304) is
    // 188.48, giving 188.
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
    // A pitch already ends in a gap, so none is added before the separator that follows a block of
    // rows.
    const double y3 = y2 + 4 * pitch;
    const double y4 = y3 + sepH + gap;
    const double y5 = y4 + labelH;
    const double y6 = y5 + arrowH + gap;
    const double y7 = y6 + sepH + gap;
    const double y8 = y7 + 5 * pitch;
    const double y9 = y8 + pitch;
    const double y10 = y9 + sepH + gap;
    const double y11 = y10 + 2 * pitch;

    menuLayout out;
    std::vector<cell>& c = out.cells;
    c.reserve(32);
    auto full = [&](std::int64_t id, std::int64_t kind, const char* label, double y, double h) {
        addCell(c, id, kind, label, left, y, cw, h);
    };
    auto pair = [&](std::int64_t idL, const char* labelL, std::int64_t idR, const char* labelR, std::int64_t kind,
                    double y) {
        addCell(c, idL, kind, labelL, left, y, half, rowH);
        addCell(c, idR, kind, labelR, rightX, y, rightW, rowH);
    };

    // The order of these calls fixes each cell's index, which the hover relies on.
    full(0, cellTitle, "Zibber", y0, titleH);
    full(0, cellScene, "", y1, sceneH);
    pair(1, "New ball", 2, "Add 5", cellButton, y2);
    pair(17, "Clone", 18, "Add 20", cellButton, y2 + pitch);
    pair(3, "Smaller", 4, "Bigger", cellButton, y2 + 2 * pitch);
    pair(5, "Style", 6, "Recolor", cellButton, y2 + 3 * pitch);
    full(0, cellSeparator, "", y3, sepH);
    // The caption is indented yet keeps the full content width.
    addCell(c, 0, cellLabel, "Gravity", left + indent, y4, cw, labelH);

    // The pixels five equal buttons cannot share widen the leftmost ones.
    const double bw = floorDown((cw - 4 * gap) / 5);
    // A remainder of 0 to 4 pixels. At dpiScale 1.5, cw is 259 and gap 5, so bw is 47 and extra 4:
    // four buttons are 48 wide, the last 47, and together they end exactly at the content edge.
    const double extra = cw - 5 * bw - 4 * gap;
    for (int i = 0; i < 5; ++i) {
        const double di = i;
        // The min term shifts each button by the widened ones before it.
        addCell(c, 7 + i, cellGravity, "", left + di * (bw + gap) + std::min(di, extra), y5,
                di < extra ? bw + 1 : bw, arrowH);
    }

    full(0, cellSeparator, "", y6, sepH);
    pair(12, "Magnet", 13, "Collide", cellToggle, y7);
    pair(19, "Bouncy", 20, "Slow-mo", cellToggle, y7 + pitch);
    pair(21, "Freeze", 22, "Wind", cellToggle, y7 + 2 * pitch);
    full(23, cellToggle, "Desktop icons", y7 + 3 * pitch, rowH);
    full(25, cellToggle, "Dither balls", y7 + 4 * pitch, rowH);
    full(14, cellButton, "Shake all", y8, rowH);
    full(0, cellSeparator, "", y9, sepH);
    pair(15, "Pop ball", 16, "Pop others", cellButton, y10);
    full(24, cellQuit, "Quit", y10 + pitch, rowH);
    full(0, cellStatus, "", y11, statusH);

    // y11 is measured from the bitmap's top, so pad is subtracted to leave the panel's own height.
    out.g = geo{pad, pw, y11 + statusH + inset - pad, 0, s};
    return out;
}

std::string_view hintFor(std::int64_t id) {
    // Position is the command id; entry 0 is the fallback, so a new hint must sit at its command's
    // number.
    static constexpr std::string_view hints[] = {
        "Welcome to Zibber!",
        "Drop a brand new ball!",
        "Five balls at once!",
        "Squish this ball!",
        "Blow this ball up!",
        "Switch up the pattern",
        "Roll some new colours",
        "Gravity pulls down",
        "Gravity pulls up",
        "Gravity pulls left",
        "Gravity pulls right",
        "Zero gravity: float!",
        "Balls chase cursor",
        "Balls bonk each other",
        "Shake the whole pit!",
        "Pop this ball",
        "Pop all other balls",
        "Copy this ball",
        "Make it rain balls!",
        "Super bouncy balls",
        "Slow motion for all",
        "Freeze all the balls",
        "Gusts blow the balls",
        "Balls knock your icons",
        "Put the balls away",
        "Retro dithered balls (Ctrl+Shift+D)",
    };
    constexpr std::int64_t count = static_cast<std::int64_t>(std::size(hints));
    return id >= 1 && id < count ? hints[id] : hints[0];
}

}  // namespace zibber
