#include "look/surface.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/rounding.h"
#include "toy/world.h"

namespace zibber {

dibSection newDIB(std::int64_t w, std::int64_t h) {
    constexpr std::int64_t most = std::numeric_limits<std::int32_t>::max();
    // Also keeps w * h * 4 bytes within what a section can address.
    if (w <= 0 || h <= 0 || w > most || h > most || w > most / 4 / h) return {};

    bitmapInfoHeader header{};
    header.Size = sizeof(bitmapInfoHeader);
    header.Width = static_cast<std::int32_t>(w);
    header.Height = static_cast<std::int32_t>(-h);  // negative: rows run top-down
    header.Planes = 1;
    header.Bits = 32;
    header.Compression = BI_RGB;

    handle dc = win->CreateCompatibleDC(0);
    if (!dc) return {};
    void* bits = nullptr;
    handle bmp = win->CreateDIBSection(dc, &header, DIB_RGB_COLORS, &bits, 0, 0);
    if (!bmp || !bits) {
        if (bmp) win->DeleteObject(bmp);
        win->DeleteDC(dc);
        return {};
    }
    if (!win->SelectObject(dc, bmp)) {
        // A context without the section could never show it.
        win->DeleteDC(dc);
        win->DeleteObject(bmp);
        return {};
    }
    return {dc, bmp, {static_cast<std::uint32_t*>(bits), static_cast<std::size_t>(w * h)}};
}

void presentLayered(handle hwnd, handle source, std::int64_t w, std::int64_t h, std::optional<point> destination) {
    const size extent{static_cast<std::int32_t>(w), static_cast<std::int32_t>(h)};
    const point origin{0, 0};
    const blendFunc blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    win->UpdateLayeredWindow(hwnd, 0, destination ? &*destination : nullptr, &extent, source, &origin, 0, &blend,
                             ULW_ALPHA);
}

surfaceLight lightAt(double nx, double ny, double nz) {
    const double o = 1 - nz;

    const double lambda = std::max(0.0, nx * lightDir[0] + ny * lightDir[1] + nz * lightDir[2]);
    const double diffuse = std::pow((lambda + 0.22) / 1.22, 1.35);
    // The rim darkens more toward the lower right than toward the upper left.
    const double w = std::clamp(0.85 * ny + 0.55 * nx + 0.2, 0.0, 1.0);
    const double darken = 1 - (0.45 * w + 0.55) * (0.38 * (o * o));

    const double t = std::max(0.0, nx * halfDir[0] + ny * halfDir[1] + nz * halfDir[2]);
    // A faint counter-glint toward the lower right; not a unit vector.
    const double u = std::max(0.0, 0.24453287562147788 * nx + 0.298873514648473 * ny + 0.35 * nz);
    // Powers of 0 are 0: the calls are skipped where the base is.
    const double sharp = t > 0 ? 0.95 * std::pow(t, 70) : 0.0;
    const double sheen = t > 0 ? 0.1 * std::pow(t, 9) : 0.0;
    const double glint = u > 0 ? 0.18 * std::pow(u, 90) : 0.0;
    const double bounce = 0.5 * (o * o * o) * std::max(0.0, 0.78 * ny + 0.6 * nx);
    const double floorLight = o > 0 ? 0.14 * std::pow(o, 1.4) * std::max(0.0, ny) : 0.0;

    return {(0.98 * diffuse + 0.2) * darken, sharp + sheen + glint + bounce + floorLight};
}

void ball::initSurface() {
    const std::int64_t n = size;
    const dibSection dib = newDIB(n, n);
    memDC = dib.dc;
    bmp = dib.bmp;
    px = dib.px;

    const auto count = static_cast<std::size_t>(n > 0 ? n * n : 0);
    shade.assign(count, 0.0f);
    spec.assign(count, 0.0f);
    alphaA.assign(count, 0.0f);
    nrm.assign(3 * count, 0.0f);

    const double half = static_cast<double>(n) / 2;
    for (std::int64_t i = 0; i < n; ++i) {
        const double dy = static_cast<double>(i) + 0.5 - half;
        for (std::int64_t j = 0; j < n; ++j) {
            const double dx = static_cast<double>(j) + 0.5 - half;
            const double d = std::sqrt(dx * dx + dy * dy);
            double c = r - d + 0.5;
            if (c <= 0) continue;  // outside the disc: the maps stay 0
            if (c > 1) c = 1;

            // Beyond d = r (the partly covered outer ring) the normal lies in
            // the screen plane and is left a little longer than 1.
            const double m = std::min(d / r, 1.0);
            const double nx = dx / r;
            const double ny = dy / r;
            const double nz = std::sqrt(std::max(0.0, 1 - m * m));
            const surfaceLight light = lightAt(nx, ny, nz);

            const auto k = static_cast<std::size_t>(i * n + j);
            nrm[3 * k] = static_cast<float>(nx);
            nrm[3 * k + 1] = static_cast<float>(ny);
            nrm[3 * k + 2] = static_cast<float>(nz);
            shade[k] = static_cast<float>(light.shade);
            spec[k] = static_cast<float>(light.spec);
            alphaA[k] = static_cast<float>(c);
        }
    }
}

void ball::freeSurface() {
    // The context goes first, so that the bitmap is selected into nothing
    // when it is deleted.
    win->DeleteDC(memDC);
    win->DeleteObject(bmp);
    memDC = 0;
    bmp = 0;
    px = {};
    nrm = {};
}

void ball::setRadius(double requested) {
    if (!theWorld) return;
    const double scale = theWorld->dpiScale;
    // In this order a request that is not a number becomes the smallest radius.
    const double clamped = std::min(230 * scale, std::max(18 * scale, requested));

    const double cx = x + static_cast<double>(size) / 2;
    const double cy = y + static_cast<double>(size) / 2;
    freeSurface();
    r = clamped;
    size = ballSizeFor(clamped, scale);
    x = cx - static_cast<double>(size) / 2;
    y = cy - static_cast<double>(size) / 2;
    initSurface();
    draw();
    const point at{static_cast<std::int32_t>(roundHalfAwayInt(x)), static_cast<std::int32_t>(roundHalfAwayInt(y))};
    presentLayered(hwnd, memDC, size, size, at);
    placed = false;
}

}  // namespace zibber
