/*
 * Paints a laid-out list of cells into a pixel canvas and finishes with an ordered dither.
 * paintMenu fills backdrop and panel, has one painter draw the cells in list order, and runs
 * ditherPass last, so the cells' drawing is quantised along with the panel. Strings do not become
 * pixels here: the painter appends them to a vector that paintMenu returns. Both public functions
 * first check that canvas and masks agree in size, because their loops index both arrays with the
 * same offsets.
 */
#include "menu/paint.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/colour.h"
#include "core/rounding.h"
#include "menu/scene.h"
#include "menu/sphere_glyph.h"

namespace zibber {

namespace {

constexpr rgb white{255, 255, 255};
constexpr rgb titleScanline{0, 0, 40};
constexpr rgb statusScanline{0, 0, 0};
constexpr colour quitGlyph{0.14, 0.12, 0.2};
constexpr colour knobOff{0.88, 0.88, 0.94};

// The stepped shadow under the title, far to near.
constexpr textColour titleShadows[3] = {{20, 6, 56}, {120, 18, 110}, {226, 70, 60}};

// Wraps the index, so the separator can pass a bead number of any size. The palette must not be
// empty, as the remainder would then divide by zero.
const colour& palette(std::size_t i) { return ballPalette[i % ballPalette.size()]; }

// The glyph colour of a push button or a gravity button, by command.
const colour& glyphOf(std::int64_t id) { return palette(commandInfoOf(id).glyph); }

// How many texts a cell of this kind adds.
std::size_t textsOf(std::int64_t kind) {
    // Keep these counts in step with the text() calls in painter: a title adds three shadows and
    // its face, a label its emboss and its ink. They only size a reservation, so a wrong count
    // costs memory or a reallocation, not a text.
    switch (kind) {
        case cellTitle: return 4;
        case cellLabel: return 2;
        case cellButton: case cellQuit: case cellToggle: case cellStatus: return 1;
        default: return 0;
    }
}

// Holds references to the canvas, the state and the text list, so all three must outlive it;
// paintMenu creates one for each call.
class painter {
public:
    // The thickness is a whole number of at least 1. A scale of 0.4 would otherwise round to 0,
    // and the scanline loops, which step by 2 * T, would never end.
    painter(canvas& cv, const geo& g, const menuState& st, std::vector<textItem>& texts)
        : cv_(cv), st_(st), texts_(texts), s_(g.s), T_(std::max(1.0, roundHalfAway(g.s))) {}

    // A kind not listed draws nothing. Hover reaches only the buttons, toggles and gravity cells.
    void paint(const cell& c, bool hovered, const std::string& status) {
        switch (c.kind) {
            case cellTitle: title(c); break;
            case cellScene: paintScene(cv_, c, s_, T_); break;
            case cellLabel: caption(c); break;
            case cellSeparator: separator(c); break;
            case cellButton: case cellQuit: button(c, hovered); break;
            case cellToggle: toggle(c, hovered); break;
            case cellGravity: gravity(c, hovered); break;
            case cellStatus: statusBar(c, status); break;
            default: break;
        }
    }

private:
    canvas& cv_;
    const menuState& st_;
    std::vector<textItem>& texts_;
    const double s_;
    const double T_;  // line thickness of every bevel and scanline

    // Only appends. The list is in drawing order, so whatever belongs underneath must be added
    // first.
    void text(const std::string& str, double x, double y, double w, double h, const textColour& col,
              bool center = false, bool title = false) {
        texts_.push_back(textItem{str, x, y, w, h, col, center, title});
    }

    void title(const cell& c) {
        const double s = s_, T = T_;
        // The area inside the bevel, 2 T in from each side: with T = 1 a 400 by 40 cell leaves 396
        // by 36.
        const double R = c.x + 2 * T, S = c.y + 2 * T, U = c.w - 4 * T, V = c.h - 4 * T;
        cv_.bevel(false, c.x, c.y, c.w, c.h, T);
        cv_.rectH(R, S, U, V, colTitleLeft, colTitleRight);
        for (double yy = S + 2 * T; yy < S + V; yy += 2 * T) cv_.rectA(R, yy, U, T, 0.14, titleScanline);
        // Laid over the scanlines, so the gloss covers those in the upper 42 percent too.
        cv_.rectA(R, S, U, 0.42 * V, 0.16, colGloss);

        const double rb = V / 2 - 3 * s;
        const double bx = R + 5 * s + rb;
        const double by = S + V / 2;
        ball3D(cv_, true, bx, by, rb, 0.65, palette(0));

        const double tx = bx + rb + 9 * s;
        // The text box ends 60 units before the inner right edge. The two balls there reach 35 + 9
        // = 44 units in, which leaves 16 units between.
        const double tw = (R + U) - tx - 60 * s;
        for (int k = 3; k >= 1; --k) {
            // k = 3 takes entry 0 at the largest offset and k = 1 entry 2 at the smallest, so each
            // nearer shadow covers the farther one.
            text(c.label, tx + k * T, c.y + k * T, tw, c.h, titleShadows[3 - k], false, true);
        }
        text(c.label, tx, c.y, tw, c.h, txtTitle, false, true);

        cv_.star(R + 0.715 * U, S + 0.3 * V, 5.5 * s, colHighlight);
        cv_.star(R + 0.775 * U, S + 0.72 * V, 3.2 * s, colLight);
        ball3D(cv_, true, R + U - 14 * s, by, 9 * s, 0.35, palette(2));
        ball3D(cv_, true, R + U - 35 * s, by, 9 * s, 0.45, palette(4));
    }

    // Engraved: a white copy one line-width down and right, under the ink.
    void caption(const cell& c) {
        text(c.label, c.x + T_, c.y + T_, c.w, c.h, txtEmboss);
        text(c.label, c.x, c.y, c.w, c.h, txtInk);
    }

    // A groove with a row of beads centred on it, running through the palette.
    void separator(const cell& c) {
        const double s = s_, T = T_;
        const double cy = c.y + c.h / 2;
        // Dark strip above, light strip below, meeting at the centre line: that pair is what reads
        // as a groove.
        cv_.rectA(c.x, cy - T, c.w, T, 1, colShadow);
        cv_.rectA(c.x, cy, c.w, T, 1, colHighlight);
        const double p = 14 * s;
        // As many beads as whole pitches fit. At scale 1 a width of 100 gives 7 beads; their
        // centres span 84, so the first sits 8 in from the left and the last 8 in from the right.
        // A cell narrower than one pitch gets none.
        const std::int64_t k = truncInt(c.w / p);
        const double x0 = c.x + (c.w - static_cast<double>(k - 1) * p) / 2;
        for (std::int64_t j = 0; j < k; ++j) {
            ball3D(cv_, false, x0 + static_cast<double>(j) * p, cy, 4.4 * s, 0.25,
                   palette(static_cast<std::size_t>(j)));
        }
    }

    void focusFrame(const cell& c) {
        const double T = T_;
        cv_.dotRect(c.x + 3 * T, c.y + 3 * T, c.w - 6 * T, c.h - 6 * T, T, 0.85, colHighlight);
    }

    void button(const cell& c, bool hovered) {
        const double s = s_;
        const bool quit = c.kind == cellQuit;
        // Without hover a quit button has the same face as the others; only its ink and glyph set
        // it apart.
        const rgb& top = !hovered ? colFaceTop : quit ? colQuitTop : colHoverTop;
        const rgb& bottom = !hovered ? colFaceBottom : quit ? colQuitBottom : colHoverBottom;
        const textColour& ink = hovered ? txtHover : quit ? txtQuit : txtInk;
        cv_.bevelButton(c.x, c.y, c.w, c.h, T_, top, bottom);
        if (hovered) focusFrame(c);

        const double cy = c.y + c.h / 2;
        const double gr = 11 * s;
        // The glyph spans 8 to 30 units from the left edge, and the label below starts at 33, so
        // these offsets must change together.
        const double gx = c.x + 8 * s + gr;
        if (quit) {
            ball3D(cv_, true, gx, cy, gr, 0.5, quitGlyph);
            cv_.fillCircle(gx, cy, 0.4 * gr, 1, white);
        } else {
            ball3D(cv_, true, gx, cy, gr, 0.3, glyphOf(c.id));
        }
        text(c.label, c.x + 33 * s, c.y, c.w - 38 * s, c.h, ink, true);
    }

    void toggle(const cell& c, bool hovered) {
        const double s = s_;
        cv_.bevelButton(c.x, c.y, c.w, c.h, T_, hovered ? colHoverTop : colFaceTop,
                        hovered ? colHoverBottom : colFaceBottom);
        if (hovered) focusFrame(c);

        const setting shown = commandInfoOf(c.id).shows;
        // The test for none comes first because none must not be used as an index; such a toggle
        // is drawn as off.
        const bool on = shown != setting::none && st_.on[static_cast<std::size_t>(shown)];
        // The half-width cells get the small switch.
        const bool small = c.w < 150 * s;
        const double sw = small ? 34 * s : 60 * s;
        const double sh = small ? 18 * s : 22 * s;
        // The knob is taller than its track: a radius of 10.5 against a half height of 9, or 12.5
        // against 11, so it stands out 1.5 units above and below.
        const double kr = small ? 10.5 * s : 12.5 * s;
        text(c.label, c.x + 9 * s, c.y, c.w - sw - 18 * s, c.h, hovered ? txtHover : txtInk);

        const double cy = c.y + c.h / 2;
        const double tx = c.x + c.w - 10 * s - sw;
        const double ty = cy - sh / 2;
        cv_.rectV(tx, ty, sw, sh, on ? colSwitchOnTop : colSwitchOffTop, on ? colSwitchOnBottom : colSwitchOffBottom);
        cv_.bevel(false, tx, ty, sw, sh, T_);
        if (on) {
            // The knob's edge stops one unit short of the track's end, here on the right and in
            // the off case on the left.
            ball3D(cv_, true, tx + sw - kr - s, cy, kr, 0.35, palette(2));
        } else {
            ball3D(cv_, true, tx + kr + s, cy, kr, 0.7, knobOff);
        }
    }

    // The button of the gravity in force looks pressed in, whatever the hover.
    void gravity(const cell& c, bool hovered) {
        const double s = s_, T = T_;
        const commandInfo& b = commandInfoOf(c.id);
        // Both components must match within 0.01, so small rounding differences do not lose the
        // pressed look.
        const bool active = std::abs(st_.gx - b.gravX) < 0.01 && std::abs(st_.gy - b.gravY) < 0.01;
        const rgb& top = active ? colActiveTop : hovered ? colPaleTop : colFaceTop;
        const rgb& bottom = active ? colActiveBottom : hovered ? colPaleBottom : colFaceBottom;
        cv_.rectV(c.x, c.y, c.w, c.h, top, bottom);
        cv_.bevel(!active, c.x, c.y, c.w, c.h, T);

        // The pressed look is made of three things: a sunken bevel, a glyph moved right and down
        // by one line width, and no shadow under the ball.
        const double o = active ? T : 0;
        const double gcx = c.x + c.w / 2 + o;
        const double gcy = c.y + c.h / 2 + o;
        const double gr = std::min(c.w, c.h) / 2 - 5 * s;
        ball3D(cv_, !active, gcx, gcy, gr, 0.3, glyphOf(c.id));
        // This command gets a dot in place of an arrow: the white disc leaves a dark ring 2.3
        // units wide.
        if (b.id == command::zeroGravity) {
            cv_.fillCircle(gcx, gcy, 7.5 * s, 0.85, colDark);
            cv_.fillCircle(gcx, gcy, 5.2 * s, 0.95, white);
        } else {
            // The dark copy, one unit right and down, goes first so that it shows as the white
            // arrow's shadow.
            cv_.arrow(gcx + s, gcy + s, b.gravX, b.gravY, 8.4 * s, colDark);
            cv_.arrow(gcx, gcy, b.gravX, b.gravY, 8.4 * s, white);
        }
    }

    void statusBar(const cell& c, const std::string& status) {
        const double s = s_, T = T_;
        const double R = c.x + 2 * T, S = c.y + 2 * T, U = c.w - 4 * T, V = c.h - 4 * T;
        cv_.bevel(false, c.x, c.y, c.w, c.h, T);
        cv_.rectV(R, S, U, V, colStatusTop, colStatusBottom);
        for (double yy = S + T; yy < S + V; yy += 2 * T) cv_.rectA(R, yy, U, T, 0.2, statusScanline);
        const double rs = V / 2 - 3 * s;
        ball3D(cv_, false, R + 5 * s + rs, S + V / 2, rs, 0.55, palette(1));
        // The text begins 6 units after the ball's right edge, and its width is cut to end 8 units
        // before the cell's.
        const double sx = R + 11 * s + 2 * rs;
        text(status, sx, c.y, c.x + c.w - sx - 8 * s, c.h, txtStatus);
    }
};

bool fits(const canvas& cv, const masks& mk) {
    // A negative size wraps to a huge number in this cast, which is harmless since the sign tests
    // below reject it.
    const std::size_t count = static_cast<std::size_t>(cv.w) * static_cast<std::size_t>(cv.h);
    return cv.w >= 0 && cv.h >= 0 && mk.w == cv.w && mk.h == cv.h && cv.px.size() == count &&
           mk.cov.size() == count;
}

std::string statusText(std::span<const cell> cells, const menuState& st) {
    // An index of -1 or one past the list falls through to the ball count, as does a hovered cell
    // whose id is 0.
    if (st.hover >= 0 && static_cast<std::size_t>(st.hover) < cells.size()) {
        const std::int64_t id = cells[static_cast<std::size_t>(st.hover)].id;
        if (id != 0) return std::string(hintFor(id));
    }
    if (st.n == 1) return "1 ball in the toy";
    return std::to_string(st.n) + " balls in the toy";
}

}  // namespace

std::vector<textItem> paintMenu(canvas& cv, std::span<const cell> cells, const masks& mk, const geo& g,
                                const menuState& st) {
    std::vector<textItem> texts;
    if (!fits(cv, mk)) return texts;

    // Backdrop and panel body in one pass: the dark backdrop survives only
    // where the mask shows the drop shadow; each panel row is one colour of a
    // vertical gradient over the panel's height.
    cv.clearClip();
    const std::uint32_t backdrop = pack(colBackdrop);
    const std::size_t w = static_cast<std::size_t>(cv.w);
    for (std::int64_t y = 0; y < cv.h; ++y) {
        // Rows above the panel take the top colour and rows below it the bottom one. With pad 10
        // and height 200, row 60 gives t = 0.25.
        const double t = std::clamp((static_cast<double>(y) - g.pad) / g.ph, 0.0, 1.0);
        const std::uint32_t face = pack(colFaceTop[0] + (colFaceBottom[0] - colFaceTop[0]) * t,
                                        colFaceTop[1] + (colFaceBottom[1] - colFaceTop[1]) * t,
                                        colFaceTop[2] + (colFaceBottom[2] - colFaceTop[2]) * t);
        const std::size_t row = static_cast<std::size_t>(y) * w;
        for (std::size_t x = 0; x < w; ++x) cv.px[row + x] = mk.cov[row + x] > 0 ? face : backdrop;
    }

    // Must stay the same formula as the painter's T_, or the panel's bevel would differ in
    // thickness from the cells'.
    const double T = std::max(1.0, roundHalfAway(g.s));
    cv.bevel(true, g.pad, g.pad, g.pw, g.ph, T);

    // Built once up front, because it depends on the hovered cell and not on the status cell that
    // shows it.
    const std::string status = statusText(cells, st);
    std::size_t textCount = 0;
    for (const cell& c : cells) textCount += textsOf(c.kind);
    texts.reserve(textCount);

    painter p(cv, g, st, texts);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // The sign is tested before the cast, so -1 matches no cell.
        p.paint(cells[i], st.hover >= 0 && static_cast<std::size_t>(st.hover) == i, status);
    }

    // Nine levels are eight steps, so channels end up at 0, 32, 64, 96, 128 and so on to 255. The
    // returned texts are drawn later and are not dithered.
    ditherPass(cv, mk, 9);
    return texts;
}

void ditherPass(canvas& cv, const masks& mk, std::int64_t levels) {
    // With one level, steps would be 0 and the table would divide by it.
    if (levels < 2 || !fits(cv, mk)) return;
    // Every panel pixel maps through one of 16 thresholds, so the whole
    // quantisation is a table of 16 by 256 bytes.
    static constexpr int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    const double steps = static_cast<double>(levels - 1);
    std::uint8_t table[16][256];
    for (int b = 0; b < 16; ++b) {
        // Thresholds run from 0.03125 to 0.96875, strictly between 0 and 1, so channel values of 0
        // and 255 come out unchanged.
        const double t = (bayer[b / 4][b % 4] + 0.5) * 0.0625;
        for (int v = 0; v < 256; ++v) {
            // For nine levels, v = 100 scales to 3.14. Fourteen thresholds floor to step 3, giving
            // 96, and the two highest reach step 4, giving 128; over a 4 by 4 tile that averages
            // 100.
            const double q = std::clamp(floorDown(v / 255.0 * steps + t) / steps, 0.0, 1.0);
            table[b][v] = static_cast<std::uint8_t>(truncInt(q * 255 + 0.5));
        }
    }
    const std::size_t w = static_cast<std::size_t>(cv.w);
    auto quantised = [](const std::uint8_t* q, std::uint32_t p) {
        // All three channels go through the same threshold, so a grey stays grey. The incoming
        // alpha is dropped.
        return 0xFF000000u | std::uint32_t{q[p >> 16 & 0xFF]} << 16 | std::uint32_t{q[p >> 8 & 0xFF]} << 8 |
               q[p & 0xFF];
    };
    for (std::int64_t y = 0; y < cv.h; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * w;
        // Table b belongs to matrix row b / 4 and column b % 4, so row y = 6 uses tables 8 to 11.
        const std::uint8_t(*rowTables)[256] = table + (y % 4) * 4;
        std::uint32_t* line = cv.px.data() + row;
        const float* cover = mk.cov.data() + row;
        // The panel is mostly runs of one colour, so four pixels (one turn of
        // the thresholds) are often the four before them again, and so is
        // their outcome.
        std::array<std::uint32_t, 4> lastIn{}, lastOut{};
        bool haveLast = false;
        std::size_t x = 0;
        for (; x + 4 <= w; x += 4) {
            if (!(cover[x] > 0 && cover[x + 1] > 0 && cover[x + 2] > 0 && cover[x + 3] > 0)) {
                for (std::size_t k = 0; k < 4; ++k) {
                    // x is a multiple of 4 here, so k equals the pixel's column modulo 4. The
                    // remembered group stays valid, as it depends only on the row's tables.
                    if (cover[x + k] > 0) line[x + k] = quantised(rowTables[k], line[x + k]);
                }
                continue;
            }
            std::array<std::uint32_t, 4> in;
            // The input is copied out because the line is overwritten in place; comparing with the
            // previous four pixels in the line would compare with quantised values.
            std::memcpy(in.data(), line + x, sizeof in);
            // lastIn starts as zeros, so without haveLast a first group of zero words would match
            // it and be written back as zeros instead of opaque black.
            if (!haveLast || in != lastIn) {
                for (std::size_t k = 0; k < 4; ++k) lastOut[k] = quantised(rowTables[k], in[k]);
                lastIn = in;
                haveLast = true;
            }
            std::memcpy(line + x, lastOut.data(), sizeof lastOut);
        }
        // The last w % 4 pixels: at width 10, columns 8 and 9 use tables 0 and 1 of the row.
        for (; x < w; ++x) {
            if (cover[x] > 0) line[x] = quantised(rowTables[x % 4], line[x]);
        }
    }
}

}  // namespace zibber
