#include "look/pattern.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <utility>

#include "core/rounding.h"
#include "look/noise.h"
#include "look/estimates.h"

namespace zibber {

namespace {

constexpr double pi = std::numbers::pi;
constexpr double twoPi = 2.0 * pi;
constexpr double halfPi = pi / 2.0;

// pi/3 rounded to the nearest double. (pi as a double, divided by 3, lands one
// step lower; the beach ball's seams at +-x depend on which one divides.)
constexpr double sixthTurn = 1.0471975511965979;

constexpr colour lerp(const colour& a, const colour& b, double t) {
    return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}

constexpr colour scale(double k, const colour& a) { return {k * a[0], k * a[1], k * a[2]}; }

constexpr double clamp01(double v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }
constexpr double clampUnit(double v) { return v < -1.0 ? -1.0 : (v > 1.0 ? 1.0 : v); }
constexpr double square(double v) { return v * v; }
constexpr bool isOdd(std::int64_t n) { return (n & 1) != 0; }

double frac(double v) { return v - floorDown(v); }

// Longitude about the y axis, 0 to n once round; latitude, 0 at y = -1 to m at y = +1.
double lon(double x, double z, double n) { return (std::atan2(x, z) / twoPi + 0.5) * n; }
double lat(double y, double m) { return (std::asin(clampUnit(y)) / pi + 0.5) * m; }

// The longitude from the estimate (look/estimates.h), for deciding only.
// (The library's arc sine costs less than an estimate.)
double lonEstimate(double x, double z, double n) { return (atan2Estimate(x, z) / twoPi + 0.5) * n; }

// Which side of `line` an estimated value lies on: 1 above, -1 below, 0 too
// near to tell.
int sideOf(double estimate, double line) {
    if (estimate > line + decisionMargin) return 1;
    if (estimate < line - decisionMargin) return -1;
    return 0;
}

// The saturated colour wheel, h in [0, 6): red, yellow, green, cyan, blue, magenta.
colour hue(double h) {
    const double i = truncTowardZero(h);
    const double f = h - i;
    if (i == 0.0) return {1.0, f, 0.0};
    if (i == 1.0) return {1.0 - f, 1.0, 0.0};
    if (i == 2.0) return {0.0, 1.0, f};
    if (i == 3.0) return {0.0, 1.0 - f, 1.0};
    if (i == 4.0) return {f, 0.0, 1.0};
    return {1.0, 0.0, 1.0 - f};
}

colour beachBall(patternMemo&, double x, double y, double z, const colour& col, const colour& col2) {
    if (std::fabs(z) > 0.93) return patWhite;
    const std::int64_t m = truncInt((pi + std::atan2(y, x)) / sixthTurn) % 6;
    if (isOdd(m)) return patWhite;
    return m == 2 ? col2 : col;
}

colour icoDots(patternMemo&, double x, double y, double z, const colour& col, const colour& col2) {
    double g = -2.0;
    for (const vec3& d : icoDirs) {
        const double dot = x * d[0] + y * d[1] + z * d[2];
        if (dot > g) g = dot;
    }
    if (g > 0.975) return col2;
    if (g > 0.88) return patWhite;
    return col;
}

colour targetRings(patternMemo&, double, double, double z, const colour& col, const colour& col2) {
    const std::int64_t b = truncInt(2.6 * (halfPi - std::asin(clampUnit(z))));
    if (b == 0 || b == 5) return col2;
    return isOdd(b) ? patWhite : col;
}

colour eye(patternMemo&, double x, double y, double z, const colour& col, const colour&) {
    const double d = square(x - 0.3) + square(y) + square(z - 0.954);
    if (d < 0.05) return patInk;
    if (d >= 0.25) return patWhite;
    if (d > 0.19) return scale(0.55, col);
    return col;
}

colour mirrorTiles(patternMemo&, double x, double y, double z, const colour& col, const colour&) {
    const double qx = 5.0 * x;
    const double qy = 5.0 * y;
    const double qz = 5.0 * z;
    const double rx = frac(qx);
    const double ry = frac(qy);
    const double rz = frac(qz);
    const double m = std::min(std::min(std::min(rx, 1.0 - rx), std::min(ry, 1.0 - ry)), std::min(rz, 1.0 - rz));
    if (m < 0.05) return {0.12, 0.12, 0.17};
    const double v = latticeUnit(floorInt(qx), floorInt(qy), floorInt(qz));
    const double k = v > 0.94 ? 1.8 : 0.6 * v + 0.55;
    return scale(k, lerp(col, patWhite, 0.7));
}

colour exactCamouflage(double x, double y, double z, const colour& col, const colour& col2) {
    const double c = std::sin(4.5 * z + 2.0 * x);
    const double e = std::sin(3.5 * y - 3.0 * x);
    if (c + e > 0.9) return scale(0.4, col);
    const double a = std::sin(2.0 * std::sin(3.0 * y + 1.0) + 4.0 * x);
    const double b = std::sin(2.0 * std::sin(2.0 * z) + 5.0 * y + 3.0 * z);
    return a + b > 0.5 ? col2 : col;
}

colour camouflage(patternMemo&, double x, double y, double z, const colour& col, const colour& col2) {
    const int dark = sideOf(sinEstimate(4.5 * z + 2.0 * x) + sinEstimate(3.5 * y - 3.0 * x), 0.9);
    if (dark > 0) return scale(0.4, col);
    if (dark == 0) return exactCamouflage(x, y, z, col, col2);
    const double a = sinEstimate(2.0 * sinEstimate(3.0 * y + 1.0) + 4.0 * x);
    const double b = sinEstimate(2.0 * sinEstimate(2.0 * z) + 5.0 * y + 3.0 * z);
    const int second = sideOf(a + b, 0.5);
    if (second == 0) return exactCamouflage(x, y, z, col, col2);
    return second > 0 ? col2 : col;
}

colour smiley(patternMemo&, double x, double y, double z, const colour&, const colour&) {
    if (z > 0.45) {
        const double eyeY = 0.5 * square(y + 0.28);
        if (1.8 * square(x - 0.32) + eyeY < 0.012 || 1.8 * square(x + 0.32) + eyeY < 0.012) return patInk;
    }
    if (z > 0.2 && y > 0.12 && std::fabs(std::sqrt(square(x) + square(y + 0.05)) - 0.5) < 0.05) return patInk;
    return {1.0, 0.84, 0.14};
}

colour globe(patternMemo&, double x, double y, double z, const colour&, const colour&) {
    if (std::fabs(y) > 0.88) return patWhite;
    const int land = sideOf(sinEstimate(1.3 + 3.1 * x) * sinEstimate(0.4 + 2.7 * y) +
                                0.6 * sinEstimate(1.7 * x + 3.3 * z + 2.0) * cosEstimate(3.9 * y) +
                                0.3 * sinEstimate(7.0 * x + 5.0 * y + 6.0 * z),
                            0.18);
    if (land > 0) return {0.25, 0.65, 0.3};
    if (land < 0) return {0.12, 0.38, 0.85};
    const double v = std::sin(1.3 + 3.1 * x) * std::sin(0.4 + 2.7 * y) +
                     0.6 * std::sin(1.7 * x + 3.3 * z + 2.0) * std::cos(3.9 * y) +
                     0.3 * std::sin(7.0 * x + 5.0 * y + 6.0 * z);
    if (v > 0.18) return {0.25, 0.65, 0.3};
    return {0.12, 0.38, 0.85};
}

colour basketball(patternMemo&, double x, double y, double z, const colour&, const colour&) {
    if (std::fabs(x) < 0.045 || std::fabs(y) < 0.045 || std::fabs(std::fabs(z) - 0.62) < 0.036) {
        return {0.1, 0.05, 0.03};
    }
    return {0.95, 0.45, 0.1};
}

colour marble(patternMemo&, double x, double y, double z, const colour& col, const colour& col2) {
    // Away from the veins 4|w| is above 1 and the clamp makes k exactly 1.
    const double ae = sinEstimate(2.0 * z + 3.0 * y);
    const double be = sinEstimate(4.0 * z + 5.0 * x);
    const double ce = sinEstimate(9.0 * y - 7.0 * x);
    const double we =
        sinEstimate(((0.5 * std::fabs(ae) + 0.25 * std::fabs(be) + 0.12 * std::fabs(ce)) * 3.0 + 5.0 * x) * 3.0);
    if (sideOf(4.0 * std::fabs(we), 1.0) > 0) return lerp(scale(0.5, col2), lerp(patWhite, col, 0.3), 1.0);
    const double a = std::sin(2.0 * z + 3.0 * y);
    const double b = std::sin(4.0 * z + 5.0 * x);
    const double c = std::sin(9.0 * y - 7.0 * x);
    const double w =
        std::sin(((0.5 * std::fabs(a) + 0.25 * std::fabs(b) + 0.12 * std::fabs(c)) * 3.0 + 5.0 * x) * 3.0);
    const double k = clamp01(4.0 * std::fabs(w));
    return lerp(scale(0.5, col2), lerp(patWhite, col, 0.3), k);
}

colour tennisBall(patternMemo&, double x, double y, double z, const colour&, const colour&) {
    const int felt = sideOf(std::fabs(y - 0.55 * sinEstimate(2.0 * atan2Estimate(x, z))), 0.055);
    if (felt < 0 || (felt == 0 && std::fabs(y - 0.55 * std::sin(2.0 * std::atan2(x, z))) < 0.055)) {
        return {0.96, 0.96, 0.9};
    }
    const double k = 0.9 + 0.1 * latticeUnit(floorInt(40.0 * x), floorInt(40.0 * y), floorInt(40.0 * z));
    return {0.8 * k, 0.92 * k, 0.18 * k};
}

colour lava(patternMemo&, double x, double y, double z, const colour&, const colour&) {
    const double estimate = std::fabs(sinEstimate(1.7 * sinEstimate(2.0 * z + 4.0 * y) + 5.0 * x) +
                                      sinEstimate(1.5 * sinEstimate(3.0 * x) + 5.5 * y + 3.0 * z) +
                                      sinEstimate(6.0 * z - 2.0 * x + 3.0 * y));
    if (sideOf(estimate, 0.28) > 0) return {0.13, 0.08, 0.07};
    const double s = std::fabs(std::sin(1.7 * std::sin(2.0 * z + 4.0 * y) + 5.0 * x) +
                               std::sin(1.5 * std::sin(3.0 * x) + 5.5 * y + 3.0 * z) +
                               std::sin(6.0 * z - 2.0 * x + 3.0 * y));
    if (s < 0.28) {
        const double a = clamp01(square(1.0 - s / 0.28));
        return lerp({0.95, 0.3, 0.04}, {1.9, 1.5, 0.55}, a);
    }
    return {0.13, 0.08, 0.07};
}

colour zebra(patternMemo&, double x, double y, double z, const colour&, const colour&) {
    const int ink =
        sideOf(sinEstimate(2.2 * sinEstimate(2.4 * z + 3.0 * x) + 16.0 * y + 1.2 * sinEstimate(5.0 * z - 2.0 * x)), 0.0);
    if (ink > 0) return patInk;
    if (ink < 0) return {0.96, 0.96, 0.93};
    if (std::sin(2.2 * std::sin(2.4 * z + 3.0 * x) + 16.0 * y + 1.2 * std::sin(5.0 * z - 2.0 * x)) > 0.0) {
        return patInk;
    }
    return {0.96, 0.96, 0.93};
}

// The bounds below which the root of a square lies below a style's limit.
const double leopardSpot = leastSquareReaching(0.2);
const double leopardRing = leastSquareReaching(0.33);
const double nebulaStar = leastSquareReaching(0.09);
const double golfDimple = leastSquareReaching(0.4);

colour leopard(patternMemo& memo, double x, double y, double z, const colour&, const colour&) {
    constexpr colour fur = {0.88, 0.64, 0.24};
    const double f1Square = cellularNearestSquare(memo.cells, 3.2 * x, 3.2 * y, 3.2 * z);
    if (rootBelow(f1Square, leopardSpot)) return scale(0.82, fur);
    if (rootBelow(f1Square, leopardRing)) return {0.14, 0.08, 0.04};
    return fur;
}

colour giraffe(patternMemo& memo, double x, double y, double z, const colour&, const colour&) {
    const cellularResult c = cellular(memo.cells, 3.0 * x, 3.0 * y, 3.0 * z);
    if (c.f2 - c.f1 < 0.1) return {0.93, 0.87, 0.68};
    return lerp({0.76, 0.46, 0.14}, {0.48, 0.25, 0.08}, clamp01(c.id));
}

colour neonGrid(patternMemo&, double x, double y, double z, const colour& col, const colour&) {
    const double ue = lonEstimate(x, z, 16.0);
    const double v = lat(y, 8.0);
    const bool along = std::fabs(v - roundHalfAway(v)) < 0.09;
    const int across = sideOf(std::fabs(ue - roundHalfAway(ue)), 0.07);
    if (along || across < 0) return scale(1.8, lerp(col, patWhite, 0.35));
    if (across > 0) return {0.04, 0.03, 0.11};
    const double u = lon(x, z, 16.0);
    if (std::fabs(u - roundHalfAway(u)) < 0.07 || std::fabs(v - roundHalfAway(v)) < 0.09) {
        return scale(1.8, lerp(col, patWhite, 0.35));
    }
    return {0.04, 0.03, 0.11};
}

colour stainedGlass(patternMemo& memo, double x, double y, double z, const colour&, const colour&) {
    const cellularResult c = cellular(memo.cells, 2.6 * x, 2.6 * y, 2.6 * z);
    if (c.f2 - c.f1 < 0.09) return {0.05, 0.04, 0.06};
    return lerp(hue(frac(c.id) * 6.0), patWhite, 0.18);
}

// A star is a feature point of cellular(9p) within 0.09. Feature points lie
// at least 0.15 inside their cells, so only the cell holding the point can
// have one that near: it is then the nearest of the eight searched (which
// always include it), by far, and names the star.
colour nebula(patternMemo& memo, double x, double y, double z, const colour& col, const colour& col2) {
    const double sx = 9.0 * x, sy = 9.0 * y, sz = 9.0 * z;
    const featureMemo& own = featureOf(memo.feature, floorInt(sx), floorInt(sy), floorInt(sz));
    const double dx = sx - own.fx, dy = sy - own.fy, dz = sz - own.fz;
    if (rootBelow(dx * dx + dy * dy + dz * dz, nebulaStar) && own.id > 0.4) return scale(0.9 * own.id + 1.0, patWhite);
    const double f = fbm(memo.octave, 2.5 * x, 2.5 * y, 2.5 * z);
    const double w = clamp01(f);
    const double n = clamp01(2.8 * (f - 0.25));
    const colour glow = scale(1.25, lerp(col, col2, w));
    return lerp({0.02, 0.02, 0.09}, glow, n);
}

colour golfBall(patternMemo& memo, double x, double y, double z, const colour&, const colour&) {
    constexpr colour shell = {0.97, 0.97, 0.95};
    const double f1Square = cellularNearestSquare(memo.cells, 6.0 * x, 6.0 * y, 6.0 * z);
    if (rootBelow(f1Square, golfDimple)) return scale(0.45 + 0.55 * std::pow(std::sqrt(f1Square) / 0.4, 0.7), shell);
    return shell;
}

colour wood(patternMemo& memo, double x, double y, double z, const colour&, const colour&) {
    const double rho = std::sqrt(square(y) + square(z));
    const double s = std::sin((0.07 * vnoise(memo.octave[0], 4.0 * x, 4.0 * y, 4.0 * z) + rho) * 40.0);
    const double g = clamp01(square(0.5 * s + 0.5));
    return lerp({0.58, 0.36, 0.17}, {0.34, 0.18, 0.08}, g);
}

// Whether a glyph pixel of the rain's grid is lit, from its cell (c, r) and
// the fractions within it.
bool rainLit(std::int64_t c, std::int64_t r, double fu, double fv) {
    return latticeUnit(c, r, 7) > 0.3 && 0.15 < fu && fu < 0.85 && 0.1 < fv && fv < 0.9 &&
           latticeUnit(3 * c + truncInt(3.0 * fu), 5 * r + truncInt(5.0 * fv), 11) > 0.45;
}

// Whether a fraction lies near one of the lines where the rain's answer changes.
bool nearRainLine(double f, std::initializer_list<double> lines) {
    for (double line : lines) {
        if (nearLine(f, line)) return true;
    }
    return false;
}

colour digitalRain(patternMemo&, double x, double y, double z, const colour&, const colour&) {
    // The column, its margins and sub-columns are decided by the estimated
    // longitude where it is clear of every line where they change.
    const double ue = lonEstimate(x, z, 28.0);
    const double v = lat(y, 14.0);
    const double fue = ue - floorDown(ue);
    // Near a line the longitude is worked out again exactly.
    const double u = nearRainLine(fue, {0.0, 0.15, 1.0 / 3, 2.0 / 3, 0.85, 1.0}) ? lon(x, z, 28.0) : ue;
    const std::int64_t c = floorInt(u);
    if (!rainLit(c, floorInt(v), frac(u), frac(v))) return {0.0, 0.04, 0.015};
    const double fr = frac(3.0 * latticeUnit(c, 0, 5) + v / 14.0);
    const double b = fr * fr * fr;
    return {0.15 + 0.8 * b, 0.55 + 0.45 * b, 0.2 + 0.7 * b};
}

colour heatMap(patternMemo& memo, double x, double y, double z, const colour&, const colour&) {
    static constexpr std::array<colour, 5> stops = {{
        {0.05, 0.1, 0.6},
        {0.0, 0.75, 0.95},
        {0.1, 0.8, 0.25},
        {0.98, 0.92, 0.1},
        {0.9, 0.1, 0.08},
    }};
    const double t = (fbm(memo.octave, 2.0 * x + 1.0, 2.0 * y, 2.0 * z) + 0.18 * y - 0.2) / 0.6;
    return ramp(stops, t);
}

colour sky(patternMemo& memo, double x, double y, double z, const colour&, const colour&) {
    const double s = clamp01((fbm(memo.octave, 2.6 * x, 3.6 * y, 2.6 * z) - 0.5) * 4.0);
    return lerp({0.25, 0.52, 0.95}, {0.99, 0.99, 1.0}, s);
}

colour dalmatian(patternMemo& memo, double x, double y, double z, const colour&, const colour&) {
    const cellularResult c = cellular(memo.cells, 3.6 * x, 3.6 * y, 3.6 * z);
    if (c.f1 < 0.14 + 0.22 * c.id && c.id > 0.25) return patInk;
    return {0.98, 0.98, 0.97};
}

colour zigzag(patternMemo&, double x, double y, double z, const colour& col, const colour& col2) {
    const double tri = std::fabs(2.0 * frac(lon(x, z, 8.0)) - 1.0);
    return frac(0.9 * tri + 5.0 * y) < 0.5 ? col2 : col;
}

// A gap between stickers: within 0.07 of an inner grid line (1 or 2) of the face.
bool stickerGap(double w) {
    const double r = roundHalfAway(w);
    return std::fabs(w - r) < 0.07 && (r == 1.0 || r == 2.0);
}

colour puzzleCube(patternMemo&, double x, double y, double z, const colour&, const colour&) {
    const double ax = std::fabs(x);
    const double ay = std::fabs(y);
    const double az = std::fabs(z);
    colour face;
    double s;
    double t;
    if (ax >= ay && ax >= az) {
        face = x >= 0.0 ? colour{0.85, 0.12, 0.1} : colour{1.0, 0.5, 0.05};
        s = y / ax;
        t = z / ax;
    } else if (ay >= az) {
        face = y >= 0.0 ? colour{0.97, 0.97, 0.97} : colour{1.0, 0.85, 0.05};
        s = x / ay;
        t = z / ay;
    } else {
        face = z >= 0.0 ? colour{0.1, 0.65, 0.25} : colour{0.1, 0.3, 0.85};
        s = x / az;
        t = y / az;
    }
    if (stickerGap((s + 1.0) * 1.5) || stickerGap((t + 1.0) * 1.5)) return patInk;
    return face;
}

// The styles without a function of their own.
colour plain(patternMemo&, double, double, double, const colour& col, const colour&) { return col; }

colour stripes(patternMemo&, double x, double, double, const colour& col, const colour& col2) {
    return isOdd(floorInt((x + 1.0) * 2.5)) ? col2 : col;
}

colour solidChecks(patternMemo&, double x, double y, double z, const colour& col, const colour& col2) {
    return isOdd(floorInt(3.0 * x) + floorInt(3.0 * y) + floorInt(3.0 * z)) ? col2 : col;
}

colour spiral(patternMemo&, double x, double y, double z, const colour& col, const colour& col2) {
    return frac(std::atan2(x, z) / twoPi + 1.4 * y) < 0.5 ? col2 : col;
}

colour rainbow(patternMemo&, double x, double y, double z, const colour&, const colour&) {
    return hue(frac(0.45 * x + 0.5 + 0.2 * y + 0.1 * z) * 6.0);
}

colour waves(patternMemo&, double x, double y, double z, const colour& col, const colour& col2) {
    return lerp(col, col2, clamp01(0.5 * std::sin((0.1 * std::sin(5.0 * x + 3.0 * z + 1.0) + y) * 10.0) + 0.5));
}

colour softBlobs(patternMemo&, double x, double y, double z, const colour& col, const colour& col2) {
    return lerp(col, col2,
                clamp01(0.25 * std::sin(4.0 * x + 1.0) + 0.5 + 0.25 * std::sin(4.0 * y - 2.0 * x + 3.0 * z + 2.0)));
}

colour gradient(patternMemo&, double, double y, double, const colour& col, const colour& col2) {
    return lerp(col, col2, clamp01((y + 1.0) * 0.5));
}

colour lonLatChecks(patternMemo&, double x, double y, double z, const colour&, const colour&) {
    if (isOdd(floorInt(lon(x, z, 8.0)) + floorInt(lat(y, 8.0)))) return {0.98, 0.9, 0.58};
    return {0.86, 0.11, 0.1};
}

colour bandWithCaps(patternMemo&, double, double, double z, const colour& col, const colour&) {
    const double az = std::fabs(z);
    if (az <= 0.62) return col;
    return az > 0.93 ? patInk : patWhite;
}

colour tiger(patternMemo&, double x, double y, double z, const colour& col, const colour&) {
    const int side =
        sideOf(sinEstimate(13.0 * x + 2.5 * sinEstimate(2.7 * y + 2.1 * z) + 1.1 * sinEstimate(5.0 * z)), 0.15);
    if (side != 0) return side < 0 ? patInk : col;
    return std::sin(13.0 * x + 2.5 * std::sin(2.7 * y + 2.1 * z) + 1.1 * std::sin(5.0 * z)) < 0.15 ? patInk : col;
}

colour cow(patternMemo& memo, double x, double y, double z, const colour&, const colour&) {
    if (fbm(memo.octave, 2.2 * x + 3.0, 2.2 * y, 2.2 * z) > 0.52) return patInk;
    return {0.97, 0.97, 0.95};
}

using styleFunction = colour (*)(patternMemo&, double, double, double, const colour&, const colour&);

template <styleFunction style>
void runOf(patternMemo& memo, const double* x, const double* y, const double* z, std::size_t n, const colour& col,
           const colour& col2, colour* out) {
    for (std::size_t i = 0; i < n; ++i) out[i] = style(memo, x[i], y[i], z[i], col, col2);
}

// By style number.
constexpr styleFunction styles[patternCount] = {
    plain,      beachBall,  stripes,      icoDots, solidChecks, spiral,      rainbow,     targetRings,
    eye,        waves,      softBlobs,    gradient, lonLatChecks, mirrorTiles, bandWithCaps, camouflage,
    tiger,      smiley,     globe,        basketball, marble,   tennisBall,  lava,        zebra,
    leopard,    cow,        giraffe,      neonGrid, stainedGlass, nebula,    golfBall,    wood,
    digitalRain, heatMap,   sky,          dalmatian, zigzag,    puzzleCube,
};

template <std::size_t... s>
constexpr std::array<patternRun, sizeof...(s)> runTable(std::index_sequence<s...>) {
    return {runOf<styles[s]>...};
}
constexpr std::array<patternRun, patternCount> runs = runTable(std::make_index_sequence<patternCount>{});

}  // namespace

colour patternColor(std::int64_t style, double x, double y, double z, const colour& col, const colour& col2) {
    if (style < 1 || style >= patternCount) return col;
    patternMemo memo;
    return styles[static_cast<std::size_t>(style)](memo, x, y, z, col, col2);
}

patternRun patternRunFor(std::int64_t style) {
    if (style < 1 || style >= patternCount) return runs[0];
    return runs[static_cast<std::size_t>(style)];
}

}  // namespace zibber
