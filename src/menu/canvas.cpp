#include "menu/canvas.h"

#include <algorithm>
#include <cmath>

namespace zibber {

using detail::pixelCeil;
using detail::pixelFloor;
using detail::pixelRound;
using detail::visibleColumns;
using detail::visibleRows;

namespace {

rgb mix(const rgb& a, const rgb& b, double t) {
    return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}

// The share t of a gradient at pixel `at` of the whole-pixel span [first, end),
// sampled at the pixel's centre.
double gradientAt(std::int64_t at, std::int64_t first, std::int64_t end) {
    return std::clamp((static_cast<double>(at - first) + 0.5) / static_cast<double>(end - first), 0.0, 1.0);
}

// Whether pixel `at` lies in one of the dashes starting at first, first + 2n,
// ... while the start stays below `end`; each dash is n pixels long.
bool inDash(std::int64_t at, std::int64_t first, std::int64_t end, std::int64_t n) {
    if (at < first) return false;
    const std::int64_t into = (at - first) % (2 * n);
    return into < n && at - into < end;
}

}  // namespace

void canvas::setClip(double x, double y, double cw, double ch) {
    clip = true;
    cx0 = pixelRound(x);
    cy0 = pixelRound(y);
    cx1 = pixelRound(x + cw);
    cy1 = pixelRound(y + ch);
}

void canvas::clearClip() { clip = false; }

void canvas::rectA(double x, double y, double rw, double rh, double alpha, const rgb& c) {
    const auto cols = visibleColumns(*this, pixelRound(x), pixelRound(x + rw));
    const auto rows = visibleRows(*this, pixelRound(y), pixelRound(y + rh));
    for (std::int64_t row = rows.begin; row < rows.end; ++row)
        for (std::int64_t col = cols.begin; col < cols.end; ++col) blend(col, row, alpha, c);
}

void canvas::rectV(double x, double y, double rw, double rh, const rgb& top, const rgb& bottom) {
    const std::int64_t y0 = pixelRound(y), y1 = pixelRound(y + rh);
    const auto cols = visibleColumns(*this, pixelRound(x), pixelRound(x + rw));
    const auto rows = visibleRows(*this, y0, y1);
    for (std::int64_t row = rows.begin; row < rows.end; ++row) {
        const rgb c = mix(top, bottom, gradientAt(row, y0, y1));
        for (std::int64_t col = cols.begin; col < cols.end; ++col) blend(col, row, 1, c);
    }
}

void canvas::rectH(double x, double y, double rw, double rh, const rgb& left, const rgb& right) {
    const std::int64_t x0 = pixelRound(x), x1 = pixelRound(x + rw);
    const auto cols = visibleColumns(*this, x0, x1);
    const auto rows = visibleRows(*this, pixelRound(y), pixelRound(y + rh));
    for (std::int64_t row = rows.begin; row < rows.end; ++row)
        for (std::int64_t col = cols.begin; col < cols.end; ++col)
            blend(col, row, 1, mix(left, right, gradientAt(col, x0, x1)));
}

void canvas::frameEdges(double x, double y, double fw, double fh, double t, const rgb& light, const rgb& dark) {
    rectA(x, y, fw, t, 1, light);
    rectA(x, y, t, fh, 1, light);
    rectA(x, y + fh - t, fw, t, 1, dark);
    rectA(x + fw - t, y, t, fh, 1, dark);
}

void canvas::bevel(bool raised, double x, double y, double bw, double bh, double t) {
    if (raised) {
        frameEdges(x, y, bw, bh, t, colHighlight, colDark);
        frameEdges(x + t, y + t, bw - 2 * t, bh - 2 * t, t, colLight, colShadow);
    } else {
        frameEdges(x, y, bw, bh, t, colShadow, colHighlight);
        frameEdges(x + t, y + t, bw - 2 * t, bh - 2 * t, t, colDark, colLight);
    }
}

void canvas::bevelButton(double x, double y, double bw, double bh, double t, const rgb& top, const rgb& bottom) {
    rectV(x, y, bw, bh, top, bottom);
    bevel(true, x, y, bw, bh, t);
}

void canvas::dotRect(double x, double y, double dw, double dh, double dot, double alpha, const rgb& c) {
    const std::int64_t n = std::max<std::int64_t>(1, pixelRound(dot));
    const std::int64_t x0 = pixelRound(x), y0 = pixelRound(y);
    const std::int64_t x1 = pixelRound(x + dw), y1 = pixelRound(y + dh);
    // Dashes along the top and bottom, then along the left and right, so a
    // corner pixel takes its two blends in that order. The last dash may run
    // up to n - 1 pixels past the far edge.
    const auto cols = visibleColumns(*this, x0, x1 + n);
    for (std::int64_t col = cols.begin; col < cols.end; ++col) {
        if (!inDash(col, x0, x1, n)) continue;
        blend(col, y0, alpha, c);
        blend(col, y1 - 1, alpha, c);
    }
    const auto rows = visibleRows(*this, y0, y1 + n);
    for (std::int64_t row = rows.begin; row < rows.end; ++row) {
        if (!inDash(row, y0, y1, n)) continue;
        blend(x0, row, alpha, c);
        blend(x1 - 1, row, alpha, c);
    }
}

void canvas::fillCircle(double cx, double cy, double r, double alpha, const rgb& c) {
    const auto cols = visibleColumns(*this, pixelFloor(cx - r) - 1, pixelCeil(cx + r) + 1);
    const auto rows = visibleRows(*this, pixelFloor(cy - r) - 1, pixelCeil(cy + r) + 1);
    for (std::int64_t row = rows.begin; row < rows.end; ++row) {
        const double dy = static_cast<double>(row) + 0.5 - cy;
        for (std::int64_t col = cols.begin; col < cols.end; ++col) {
            const double d = std::hypot(static_cast<double>(col) + 0.5 - cx, dy);
            const double coverage = std::clamp(0.5 - (d - r), 0.0, 1.0);
            blend(col, row, alpha * coverage, c);
        }
    }
}

void canvas::fillEllipse(double cx, double cy, double rx, double ry, double alpha, const rgb& c) {
    const auto cols = visibleColumns(*this, pixelFloor(cx - rx) - 1, pixelCeil(cx + rx) + 1);
    const auto rows = visibleRows(*this, pixelFloor(cy - ry) - 1, pixelCeil(cy + ry) + 1);
    for (std::int64_t row = rows.begin; row < rows.end; ++row) {
        const double qy = (static_cast<double>(row) + 0.5 - cy) / ry;
        for (std::int64_t col = cols.begin; col < cols.end; ++col) {
            const double q = std::hypot((static_cast<double>(col) + 0.5 - cx) / rx, qy);
            const double coverage = std::clamp((1 - q) / 0.45, 0.0, 1.0);
            blend(col, row, alpha * coverage, c);
        }
    }
}

void canvas::fillTri(double x1, double y1, double x2, double y2, double x3, double y3, const rgb& c) {
    const auto cols = visibleColumns(*this, pixelFloor(std::min({x1, x2, x3})), pixelCeil(std::max({x1, x2, x3})) + 1);
    const auto rows = visibleRows(*this, pixelFloor(std::min({y1, y2, y3})), pixelCeil(std::max({y1, y2, y3})) + 1);
    // The edge functions: zero on an edge, one sign on the inside whichever
    // way the corners wind.
    const double ay = y2 - y1, ax = x2 - x1;
    const double by = y3 - y2, bx = x3 - x2;
    const double cy = y1 - y3, cx = x1 - x3;
    for (std::int64_t row = rows.begin; row < rows.end; ++row) {
        for (std::int64_t col = cols.begin; col < cols.end; ++col) {
            int inside = 0;
            for (int k = 0; k < 4; ++k) {
                const double sy = static_cast<double>(row) + (k + 0.5) * 0.25;
                for (int i = 0; i < 4; ++i) {
                    const double sx = static_cast<double>(col) + (i + 0.5) * 0.25;
                    const double e1 = ay * (sx - x1) - ax * (sy - y1);
                    const double e2 = by * (sx - x2) - bx * (sy - y2);
                    const double e3 = cy * (sx - x3) - cx * (sy - y3);
                    if ((e1 >= 0 && e2 >= 0 && e3 >= 0) || (e1 <= 0 && e2 <= 0 && e3 <= 0)) ++inside;
                }
            }
            if (inside > 0) blend(col, row, inside * 0.0625, c);
        }
    }
}

void canvas::star(double cx, double cy, double r, const rgb& c) {
    const double g = 0.28 * r;
    fillTri(cx, cy - r, cx - g, cy, cx + g, cy, c);
    fillTri(cx, cy + r, cx - g, cy, cx + g, cy, c);
    fillTri(cx - r, cy, cx, cy - g, cx, cy + g, c);
    fillTri(cx + r, cy, cx, cy - g, cx, cy + g, c);
}

void canvas::arrow(double x, double y, double dx, double dy, double len, const rgb& c) {
    fillTri(x + len * dx, y + len * dy, x - 0.95 * len * dy, y + 0.95 * len * dx, x + 0.95 * len * dy,
            y - 0.95 * len * dx, c);
    const double th = std::max(1.5, 0.3 * len);
    if (dx != 0) {
        const double tail = x - len * dx;
        const double lo = std::min(tail, x), hi = std::max(tail, x);
        rectA(lo, y - th, hi - lo, 2 * th, 1, c);
    } else {
        const double tail = y - len * dy;
        const double lo = std::min(tail, y), hi = std::max(tail, y);
        rectA(x - th, lo, 2 * th, hi - lo, 1, c);
    }
}

}  // namespace zibber
