#include "menu/canvas.h"

#include <algorithm>
#include <cmath>

#include "look/estimates.h"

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

// What `blend` at `alpha` toward c makes of each old channel byte: the same
// arithmetic, once per possible byte rather than once per pixel.
struct blendTable {
    std::uint32_t red[256], green[256], blue[256];
    blendTable(double alpha, const rgb& c) {
        for (int v = 0; v < 256; ++v) {
            const double o = v;
            red[v] = detail::channelByte(o + (c[0] - o) * alpha) << 16;
            green[v] = detail::channelByte(o + (c[1] - o) * alpha) << 8;
            blue[v] = detail::channelByte(o + (c[2] - o) * alpha);
        }
    }
    std::uint32_t operator()(std::uint32_t old) const {
        return 0xFF000000u | red[(old >> 16) & 0xFF] | green[(old >> 8) & 0xFF] | blue[old & 0xFF];
    }
};

// Whether the pixel list holds all w * h pixels, as it does for every real
// canvas; only then may a loop write rows without asking `blend`.
bool holdsAll(const canvas& cv) {
    return cv.w >= 0 && cv.h >= 0 &&
           static_cast<std::uint64_t>(cv.w) * static_cast<std::uint64_t>(cv.h) <= cv.px.size();
}

// Below this many pixels a table costs more than it saves.
constexpr std::int64_t tableFrom = 512;

}  // namespace

void canvas::setClip(double x, double y, double cw, double ch) {
    clip = true;
    cx0 = pixelRound(x);
    cy0 = pixelRound(y);
    cx1 = pixelRound(x + cw);
    cy1 = pixelRound(y + ch);
}

void canvas::clearClip() { clip = false; }

// The loops below write the pixels `blend` would write, as `blend` would
// write them, without asking for each pixel whether it is on the canvas: the
// visible ranges have settled that.
void canvas::rectA(double x, double y, double rw, double rh, double alpha, const rgb& c) {
    const auto cols = visibleColumns(*this, pixelRound(x), pixelRound(x + rw));
    const auto rows = visibleRows(*this, pixelRound(y), pixelRound(y + rh));
    if (!(alpha > 0) || cols.begin >= cols.end || rows.begin >= rows.end) return;
    if (!holdsAll(*this)) {
        for (std::int64_t row = rows.begin; row < rows.end; ++row)
            for (std::int64_t col = cols.begin; col < cols.end; ++col) blend(col, row, alpha, c);
        return;
    }
    if (alpha >= 1) {
        const std::uint32_t word = pack(c);
        for (std::int64_t row = rows.begin; row < rows.end; ++row) {
            std::uint32_t* line = px.data() + row * w;
            std::fill(line + cols.begin, line + cols.end, word);
        }
        return;
    }
    if ((cols.end - cols.begin) * (rows.end - rows.begin) < tableFrom) {
        for (std::int64_t row = rows.begin; row < rows.end; ++row)
            for (std::int64_t col = cols.begin; col < cols.end; ++col) blend(col, row, alpha, c);
        return;
    }
    const blendTable mixed(alpha, c);
    for (std::int64_t row = rows.begin; row < rows.end; ++row) {
        std::uint32_t* line = px.data() + row * w;
        for (std::int64_t col = cols.begin; col < cols.end; ++col) line[col] = mixed(line[col]);
    }
}

void canvas::rectV(double x, double y, double rw, double rh, const rgb& top, const rgb& bottom) {
    const std::int64_t y0 = pixelRound(y), y1 = pixelRound(y + rh);
    const auto cols = visibleColumns(*this, pixelRound(x), pixelRound(x + rw));
    const auto rows = visibleRows(*this, y0, y1);
    if (cols.begin >= cols.end) return;
    for (std::int64_t row = rows.begin; row < rows.end; ++row) {
        if (!holdsAll(*this)) {
            const rgb c = mix(top, bottom, gradientAt(row, y0, y1));
            for (std::int64_t col = cols.begin; col < cols.end; ++col) blend(col, row, 1, c);
            continue;
        }
        const std::uint32_t word = pack(mix(top, bottom, gradientAt(row, y0, y1)));
        std::uint32_t* line = px.data() + row * w;
        std::fill(line + cols.begin, line + cols.end, word);
    }
}

void canvas::rectH(double x, double y, double rw, double rh, const rgb& left, const rgb& right) {
    const std::int64_t x0 = pixelRound(x), x1 = pixelRound(x + rw);
    const auto cols = visibleColumns(*this, x0, x1);
    const auto rows = visibleRows(*this, pixelRound(y), pixelRound(y + rh));
    if (cols.begin >= cols.end || rows.begin >= rows.end) return;
    if (!holdsAll(*this)) {
        for (std::int64_t row = rows.begin; row < rows.end; ++row)
            for (std::int64_t col = cols.begin; col < cols.end; ++col)
                blend(col, row, 1, mix(left, right, gradientAt(col, x0, x1)));
        return;
    }
    // Every row is the same: one row of words, copied.
    std::uint32_t* first = px.data() + rows.begin * w;
    for (std::int64_t col = cols.begin; col < cols.end; ++col) first[col] = pack(mix(left, right, gradientAt(col, x0, x1)));
    for (std::int64_t row = rows.begin + 1; row < rows.end; ++row) {
        std::copy(first + cols.begin, first + cols.end, px.data() + row * w + cols.begin);
    }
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
            const double dx = static_cast<double>(col) + 0.5 - cx;
            // Well inside or well outside the edge ramp the coverage is 1 or
            // 0 whatever the last bits of the distance; only the ramp needs
            // the exact one.
            const double estimate = std::sqrt(dx * dx + dy * dy);
            const double near = decisionMargin * (1 + estimate + std::fabs(r));
            if (estimate < r - 0.5 - near) {
                blend(col, row, alpha, c);
                continue;
            }
            if (estimate > r + 0.5 + near) continue;
            const double d = std::hypot(dx, dy);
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
            const double qx = (static_cast<double>(col) + 0.5 - cx) / rx;
            // Full within 0.55 and nothing beyond 1, as for fillCircle.
            const double estimate = std::sqrt(qx * qx + qy * qy);
            const double near = decisionMargin * (1 + estimate);
            if (estimate < 0.55 - near) {
                blend(col, row, alpha, c);
                continue;
            }
            if (estimate > 1 + near) continue;
            const double q = std::hypot(qx, qy);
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
    // Each edge function is linear, so over a pixel its samples lie between
    // its values at the four corner samples. Where every corner sample is
    // clearly on one side of every edge (by more than the rounding of the
    // sums), all 16 samples are, and the pixel is wholly in or wholly out.
    auto sideOfEdge = [](double ey, double ex, double px0, double py0, double col, double row) {
        const double margin = 1e-12 * (std::fabs(ey) * (std::fabs(col - px0) + 2) +
                                       std::fabs(ex) * (std::fabs(row - py0) + 2) + 1e-300);
        int above = 0, below = 0;
        for (double sy : {row + 0.125, row + 0.875}) {
            for (double sx : {col + 0.125, col + 0.875}) {
                const double e = ey * (sx - px0) - ex * (sy - py0);
                above += e > margin;
                below += e < -margin;
            }
        }
        return above == 4 ? 1 : below == 4 ? -1 : 0;
    };
    for (std::int64_t row = rows.begin; row < rows.end; ++row) {
        for (std::int64_t col = cols.begin; col < cols.end; ++col) {
            const double fc = static_cast<double>(col), fr = static_cast<double>(row);
            const int s1 = sideOfEdge(ay, ax, x1, y1, fc, fr);
            const int s2 = sideOfEdge(by, bx, x2, y2, fc, fr);
            const int s3 = sideOfEdge(cy, cx, x3, y3, fc, fr);
            if ((s1 > 0 && s2 > 0 && s3 > 0) || (s1 < 0 && s2 < 0 && s3 < 0)) {
                blend(col, row, 16 * 0.0625, c);
                continue;
            }
            if ((s1 > 0 || s2 > 0 || s3 > 0) && (s1 < 0 || s2 < 0 || s3 < 0)) continue;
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
