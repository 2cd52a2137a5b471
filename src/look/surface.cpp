#include "look/surface.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/rounding.h"
#include "look/estimates.h"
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

namespace {

// The light of one pixel, as lightAt gives it, but with the powers estimated;
// `o` terms come from the pixel's ring (see initSurface).
struct ringLight {
    double o2;      // 0.38 o^2, for the rim darkening
    double bounce;  // 0.5 o^3
    double floor;   // 0.14 o^1.4, or 0 where o is 0
};

// A ball's light goes into 32-bit floats, and nearly every pixel's light lies
// so far from the middle between two floats that estimated powers give the
// same floats as the library's: only where one is too near to tell does the
// pixel's light come from lightAt. The whole powers are estimated by repeated
// multiplication (within 1e-14 of the library), the fractional ones by
// powEstimate (within 1e-12).
constexpr double floatMargin = 1e-10;  // relative

// With t at most this, 0.95 t^70 is below half a unit in the last place of
// 0.1 t^9 (their ratio is 9.5 t^61, below 2^-54), so adding it changes
// nothing: the library's sum is the same without it.
constexpr double sharpNegligible = 0.5;

double toThe9th(double t) {
    const double t2 = t * t, t4 = t2 * t2;
    return t4 * t4 * t;
}
double toThe70th(double t) {
    const double t2 = t * t, t4 = t2 * t2, t8 = t4 * t4, t16 = t8 * t8, t32 = t16 * t16;
    return t32 * t32 * t4 * t2;
}
double toThe90th(double t) {
    const double t2 = t * t, t4 = t2 * t2, t8 = t4 * t4, t16 = t8 * t8, t32 = t16 * t16;
    return t32 * t32 * t16 * t8 * t2;
}

// The diffuse term of lightAt, with its power estimated; `flatDiffuse` is its
// value where the pixel faces away from the light.
double estimatedDiffuse(double nx, double ny, double nz, double flatDiffuse) {
    const double lambda = std::max(0.0, nx * lightDir[0] + ny * lightDir[1] + nz * lightDir[2]);
    return lambda > 0 ? powEstimate((lambda + 0.22) * (1 / 1.22), 1.35) : flatDiffuse;
}

surfaceLight estimatedLight(double nx, double ny, double nz, const ringLight& ring, double diffuse) {
    const double w = std::clamp(0.85 * ny + 0.55 * nx + 0.2, 0.0, 1.0);
    const double darken = 1 - (0.45 * w + 0.55) * ring.o2;

    const double t = std::max(0.0, nx * halfDir[0] + ny * halfDir[1] + nz * halfDir[2]);
    const double u = std::max(0.0, 0.24453287562147788 * nx + 0.298873514648473 * ny + 0.35 * nz);
    const double sharp = t > sharpNegligible ? 0.95 * toThe70th(t) : 0.0;
    const double sheen = t > 0 ? 0.1 * toThe9th(t) : 0.0;
    const double glint = u > 0 ? 0.18 * toThe90th(u) : 0.0;
    const double bounce = ring.bounce * std::max(0.0, 0.78 * ny + 0.6 * nx);
    const double floorLight = ring.floor * std::max(0.0, ny);
    return {(0.98 * diffuse + 0.2) * darken, sharp + sheen + glint + bounce + floorLight};
}

// A covered pixel of the upper left quarter, with what its mirror images
// share: they lie at the same distance from the centre.
struct ringPoint {
    std::int64_t j;
    double across;  // the normal's x, the mirror images' up to its sign
    double nz;
    double o;
    float cover;
    ringLight ring;
};

// One of the up to four mirror images of a ring point.
struct mirroredPixel {
    std::size_t k;  // its index in the maps
    double nx, ny;
    const ringPoint* at;
    double diffuse;
};

}  // namespace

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
    if (n <= 0) return;

    // The pixels (i, j), (i, n-1-j), (n-1-i, j) and (n-1-i, n-1-j) lie at
    // the same distance from the centre, with offsets of the same sizes and
    // mirrored signs: everything that depends on the distance alone is worked
    // out once for the four.
    //
    // Two rows at a time (a row of the upper half and its mirror), in passes:
    // the geometry, then the powers, then the rest of the light. Each power
    // is a long chain of dependent multiplications; in a loop of their own the
    // processor works on several pixels' chains at once.
    const double half = static_cast<double>(n) / 2;
    const double flatDiffuse = std::pow(0.22 / 1.22, 1.35);
    const std::int64_t halfway = (n + 1) / 2;
    std::vector<ringPoint> points;
    std::vector<mirroredPixel> pixels;
    points.reserve(static_cast<std::size_t>(halfway));
    pixels.reserve(4 * static_cast<std::size_t>(halfway));
    for (std::int64_t i = 0; i < halfway; ++i) {
        const double dy = static_cast<double>(i) + 0.5 - half;
        points.clear();
        for (std::int64_t j = 0; j < halfway; ++j) {
            const double dx = static_cast<double>(j) + 0.5 - half;
            const double d = std::sqrt(dx * dx + dy * dy);
            double c = r - d + 0.5;
            if (c <= 0) continue;  // outside the disc: the maps stay 0
            if (c > 1) c = 1;

            // Beyond d = r (the partly covered outer ring) the normal lies in
            // the screen plane and is left a little longer than 1.
            const double m = std::min(d / r, 1.0);
            const double nz = std::sqrt(std::max(0.0, 1 - m * m));
            const double o = 1 - nz;
            points.push_back({j, dx / r, nz, o, static_cast<float>(c), {0.38 * (o * o), 0.5 * (o * o * o), 0.0}});
        }
        for (ringPoint& p : points) p.ring.floor = p.o > 0 ? 0.14 * powEstimate(p.o, 1.4) : 0.0;

        // Offsets of opposite signs give normals of opposite signs, bit for bit.
        const double down = dy / r;
        const std::int64_t rows[2] = {i, n - 1 - i};
        pixels.clear();
        for (const ringPoint& p : points) {
            const std::int64_t cols[2] = {p.j, n - 1 - p.j};
            for (int a = 0; a < 2; ++a) {
                if (a == 1 && rows[1] == rows[0]) break;
                // The lower rows and right columns take the mirrored signs.
                const double ny = a == 0 ? down : -down;
                for (int b = 0; b < 2; ++b) {
                    if (b == 1 && cols[1] == cols[0]) break;
                    const double nx = b == 0 ? p.across : -p.across;
                    pixels.push_back({static_cast<std::size_t>(rows[a] * n + cols[b]), nx, ny, &p, 0.0});
                }
            }
        }
        for (mirroredPixel& q : pixels) q.diffuse = estimatedDiffuse(q.nx, q.ny, q.at->nz, flatDiffuse);

        for (const mirroredPixel& q : pixels) {
            const double nz = q.at->nz;
            surfaceLight light = estimatedLight(q.nx, q.ny, nz, q.at->ring, q.diffuse);
            if (!sameFloatWithin(light.shade, light.shade * floatMargin) ||
                !(light.spec == 0 || sameFloatWithin(light.spec, light.spec * floatMargin))) {
                light = lightAt(q.nx, q.ny, nz);
            }
            const std::size_t k = q.k;
            nrm[3 * k] = static_cast<float>(q.nx);
            nrm[3 * k + 1] = static_cast<float>(q.ny);
            nrm[3 * k + 2] = static_cast<float>(nz);
            shade[k] = static_cast<float>(light.shade);
            spec[k] = static_cast<float>(light.spec);
            alphaA[k] = q.at->cover;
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
