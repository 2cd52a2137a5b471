// What this file holds, in order:
//   1. Helpers: colour arithmetic, clamps, angles, longitude and latitude,
//      the lines a style's answer changes at, the colour wheel.
//   2. The styles, one after another. Each style's exact colour function
//      stands beside what it shares with its quicker forms: the named lines
//      it decides by, the slopes that bound its quick form's reach, and its
//      look (the deciding value of two points at once, or where it asks the
//      noise and how the answer colours a point).
//   3. The styles made of noise, put together from their looks.
//   4. The runs over a row of points: point by point, with the quick forms'
//      reaches, two points at a time, and a block at a time for the noise.
//   5. The style table: one record per style number (its colour, its run,
//      whether the run estimates, whether it keeps cell blocks), made from
//      the forms above, so that a style's forms are named together there.
//   6. The interface of pattern.h, which reads the table.

#include "look/pattern.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <numbers>
#include <iterator>
#include <vector>

#include "core/lanes.h"
#include "core/rounding.h"
#include "look/noise.h"
#include "look/estimates.h"

namespace zibber {

namespace {

// ==== 1. Helpers ====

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

// As selections, not branches that go either way from one pixel to the next;
// a NaN and the sign of a zero pass through as they are.
inline double clamp01(double v) { return minOf(maxOf(v, 0.0), 1.0); }
inline lanes clamp01(lanes v) { return min(max(v, lanes(0.0)), lanes(1.0)); }
constexpr double clampUnit(double v) { return v < -1.0 ? -1.0 : (v > 1.0 ? 1.0 : v); }
constexpr double square(double v) { return v * v; }
constexpr bool isOdd(std::int64_t n) { return (n & 1) != 0; }

double frac(double v) { return v - floorDown(v); }

// The angle of the point (b, a), in (-pi, pi]. A zero a is one point
// whatever its sign: the library would put (-1, -0) at -pi, the seam's other
// side. Adding +0 turns -0 into +0 and leaves every other value as it is.
double angleOf(double a, double b) { return std::atan2(a + 0.0, b); }

// Longitude about the y axis, 0 to n once round; latitude, 0 at y = -1 to m at y = +1.
double lon(double x, double z, double n) { return (angleOf(x, z) / twoPi + 0.5) * n; }
double lat(double y, double m) { return (std::asin(clampUnit(y)) / pi + 0.5) * m; }

// Which side of `line` an estimated value lies on: 1 above, -1 below, 0 too
// near to tell.
int sideOf(double estimate, double line) {
    if (estimate > line + decisionMargin) return 1;
    if (estimate < line - decisionMargin) return -1;
    return 0;
}

// What a style's quicker form tells about a point besides its colour.
struct quickNote {
    // The colour is an estimate, within colourEstimateError.
    bool estimated = false;
    // Every point whose three coordinates differ from this point's by less
    // than this in sum has exactly the same colour. A style works it out from
    // how far its deciding value lies from the nearest line where the answer
    // changes, less the decision margin, over a bound on how fast the value
    // can change per unit of that sum (the largest of its partial
    // derivatives, from the formula's coefficients).
    double reach = 0;
};

// The reach for a deciding value `room` from its nearest line, changing at
// most `steepness` per unit.
double reachOf(double room, double steepness) { return (room - decisionMargin) / steepness; }

// The lines of lon(n) at the given values, ascending in [0, n).
angleLines longitudeLines(double n, const std::vector<double>& at) {
    std::vector<double> angles;
    for (double u : at) angles.push_back((u / n - 0.5) * twoPi);
    return angleLines(angles);
}

// The lines of lat(m) at the given values, ascending in [0, m]. The latitude
// moves faster than y, by m / pi at least.
coordinateLines latitudeLines(double m, const std::vector<double>& at) {
    std::vector<double> ys;
    for (double v : at) ys.push_back(std::sin((v / m - 0.5) * pi));
    return coordinateLines(ys);
}

// Every whole number from `from` to `to`, plus each of `within`.
std::vector<double> everyWhole(int from, int to, std::initializer_list<double> within) {
    std::vector<double> at;
    for (int k = from; k <= to; ++k) {
        for (double f : within) at.push_back(k + f);
    }
    return at;
}

// The library's sine, for the formulas written once for both the library and
// the estimate.
double librarySin(double v) { return std::sin(v); }

// The saturated colour wheel, h in [0, 6): red, yellow, green, cyan, blue,
// magenta. Each channel of a sixth is 0, 1, f or 1 - f, picked from a table
// rather than by branches, which would go either way from one cell of
// stained glass to the next.
colour hue(double h) {
    static constexpr std::uint8_t channels[6][3] = {{1, 2, 0}, {3, 1, 0}, {0, 1, 2}, {0, 3, 1}, {2, 0, 1}, {1, 0, 3}};
    const double i = truncTowardZero(h);
    const double f = h - i;
    const double value[4] = {0.0, 1.0, f, 1.0 - f};
    // The last sixth also takes whatever is not 0 to 4.
    const std::uint8_t* c = channels[static_cast<std::size_t>(i >= 0.0 && i <= 4.0 ? i : 5.0)];
    return {value[c[0]], value[c[1]], value[c[2]]};
}

// ==== 2. The styles ====

// The segment m changes where pi + atan2(y, x) is a multiple of the sixth
// turn, and at the back (x < 0, y = 0), where the angle jumps from pi to -pi.
const angleLines beachSegments = [] {
    std::vector<double> at;
    for (int m = 0; m < 6; ++m) at.push_back(m * sixthTurn - pi);
    return angleLines(at);
}();

colour beachBall(patternMemo& memo, double x, double y, double z, const colour& col, const colour& col2) {
    if (std::fabs(z) > 0.93) return patWhite;
    std::int64_t m = beachSegments.wedgeOf(y, x, memo.lineHint[0]);
    if (m < 0) m = truncInt((pi + angleOf(y, x)) / sixthTurn) % 6;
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

// The band b is a whole number where z = cos(b / 2.6), b = 1 to 8; 2.6
// (pi/2 - asin z) moves 2.6 times as fast as z at least. Cell k, from the
// south pole up, is band 8 - k.
const coordinateLines targetBands = [] {
    std::vector<double> at = {-1.0};
    for (int b = 8; b >= 1; --b) at.push_back(std::cos(b / 2.6));
    at.push_back(1.0);
    return coordinateLines(at);
}();

colour targetRings(patternMemo& memo, double, double, double z, const colour& col, const colour& col2) {
    const int cell = targetBands.cellOf(z, memo.lineHint[0]);
    const std::int64_t b = cell >= 0 ? 8 - cell : truncInt(2.6 * (halfPi - std::asin(clampUnit(z))));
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

// Dark where c + e lies above the first line; else col2 where a + b lies
// above the second.
constexpr double camouflageDarkLine = 0.9;
constexpr double camouflageSecondLine = 0.5;

colour camouflage(patternMemo&, double x, double y, double z, const colour& col, const colour& col2) {
    const double c = std::sin(4.5 * z + 2.0 * x);
    const double e = std::sin(3.5 * y - 3.0 * x);
    if (c + e > camouflageDarkLine) return scale(0.4, col);
    const double a = std::sin(2.0 * std::sin(3.0 * y + 1.0) + 4.0 * x);
    const double b = std::sin(2.0 * std::sin(2.0 * z) + 5.0 * y + 3.0 * z);
    return a + b > camouflageSecondLine ? col2 : col;
}

// How fast the deciding values change at most per unit: c + e by 2 + 3
// (along x), a + b by 2 * 3 + 5 (along y).
constexpr double camouflageDarkSlope = 5.0;
constexpr double camouflageSecondSlope = 11.0;

colour camouflageQuick(patternMemo& memo, double x, double y, double z, const colour& col, const colour& col2,
                       quickNote& note) {
    const double dark = sinEstimate(4.5 * z + 2.0 * x) + sinEstimate(3.5 * y - 3.0 * x) - camouflageDarkLine;
    if (dark > decisionMargin) {
        note.reach = reachOf(dark, camouflageDarkSlope);
        return scale(0.4, col);
    }
    if (dark < -decisionMargin) {
        const double a = sinEstimate(2.0 * sinEstimate(3.0 * y + 1.0) + 4.0 * x);
        const double b = sinEstimate(2.0 * sinEstimate(2.0 * z) + 5.0 * y + 3.0 * z);
        const double second = a + b - camouflageSecondLine;
        if (std::fabs(second) > decisionMargin) {
            note.reach =
                std::min(reachOf(-dark, camouflageDarkSlope), reachOf(std::fabs(second), camouflageSecondSlope));
            return second > 0 ? col2 : col;
        }
    }
    return camouflage(memo, x, y, z, col, col2);
}

colour smiley(patternMemo&, double x, double y, double z, const colour&, const colour&) {
    if (z > 0.45) {
        const double eyeY = 0.5 * square(y + 0.28);
        if (1.8 * square(x - 0.32) + eyeY < 0.012 || 1.8 * square(x + 0.32) + eyeY < 0.012) return patInk;
    }
    if (z > 0.2 && y > 0.12 && std::fabs(std::sqrt(square(x) + square(y + 0.05)) - 0.5) < 0.05) return patInk;
    return {1.0, 0.84, 0.14};
}

template <double (*sine)(double), double (*cosine)(double)>
double globeLand(double x, double y, double z) {
    return sine(1.3 + 3.1 * x) * sine(0.4 + 2.7 * y) + 0.6 * sine(1.7 * x + 3.3 * z + 2.0) * cosine(3.9 * y) +
           0.3 * sine(7.0 * x + 5.0 * y + 6.0 * z);
}

double libraryCos(double v) { return std::cos(v); }

constexpr colour globeLandColour = {0.25, 0.65, 0.3};
constexpr colour globeSea = {0.12, 0.38, 0.85};

// The ice caps lie beyond |y| = globeCapLine, the land where its value lies
// above globeLandLine.
constexpr double globeCapLine = 0.88;
constexpr double globeLandLine = 0.18;

colour globe(patternMemo&, double x, double y, double z, const colour&, const colour&) {
    if (std::fabs(y) > globeCapLine) return patWhite;
    return globeLand<librarySin, libraryCos>(x, y, z) > globeLandLine ? globeLandColour : globeSea;
}

// How fast the deciding values change at most per unit: the caps' |y| by 1,
// the land's value by 2.7 + 0.6 * 3.9 + 0.3 * 5 (along y).
constexpr double globeCapSlope = 1.0;
constexpr double globeLandSlope = 6.54;

colour globeQuick(patternMemo& memo, double x, double y, double z, const colour& col, const colour& col2,
                  quickNote& note) {
    const double cap = std::fabs(y) - globeCapLine;
    if (cap > decisionMargin) {
        note.reach = reachOf(cap, globeCapSlope);
        return patWhite;
    }
    const double land = globeLand<sinEstimate, cosEstimate>(x, y, z) - globeLandLine;
    if (cap < -decisionMargin && std::fabs(land) > decisionMargin) {
        note.reach = std::min(reachOf(-cap, globeCapSlope), reachOf(std::fabs(land), globeLandSlope));
        return land > 0 ? globeLandColour : globeSea;
    }
    return globe(memo, x, y, z, col, col2);
}

colour basketball(patternMemo&, double x, double y, double z, const colour&, const colour&) {
    if (std::fabs(x) < 0.045 || std::fabs(y) < 0.045 || std::fabs(std::fabs(z) - 0.62) < 0.036) {
        return {0.1, 0.05, 0.03};
    }
    return {0.95, 0.45, 0.1};
}

// The phase of marble's veins, for one point (double) or two (lanes): the
// vein w is its sine.
template <class value, value (*sine)(value)>
value marblePhase(value x, value y, value z) {
    const value a = sine(2.0 * z + 3.0 * y);
    const value b = sine(4.0 * z + 5.0 * x);
    const value c = sine(9.0 * y - 7.0 * x);
    return ((0.5 * absOf(a) + 0.25 * absOf(b) + 0.12 * absOf(c)) * 3.0 + 5.0 * x) * 3.0;
}

colour marbleOf(double w, const colour& col, const colour& col2) {
    return lerp(scale(0.5, col2), lerp(patWhite, col, 0.3), clamp01(4.0 * std::fabs(w)));
}

colour marble(patternMemo&, double x, double y, double z, const colour& col, const colour& col2) {
    return marbleOf(std::sin(marblePhase<double, librarySin>(x, y, z)), col, col2);
}

// Away from the veins 4|w| is above 1 and the clamp makes the blend exactly
// 1. The phase alone tells: |sin p| is above 1/4 where p lies farther than
// asin(1/4) from every multiple of pi. The estimated phase is within 1e-12
// of the library's, and the multiple of pi taken away costs a few units in
// the last place of a phase below `phaseRange`; past the margin the
// library's sine is on the same side of 1/4, with room to spare. In and near
// the veins the colour is estimated (w within 1e-13 of the library's, the
// colour within 1e-12).
const double marbleLine = std::asin(0.25);
constexpr double phaseRange = 1e5;

struct marbleLook {
    static constexpr bool reaches = false;
    static lanes value(lanes x, lanes y, lanes z) { return marblePhase<lanes, sinEstimate>(x, y, z); }
    static colour paint(patternMemo&, double p, double, double, double, const colour& col, const colour& col2,
                        quickNote& note) {
        // From some multiple of pi, the nearest but for rounding: within pi/2
        // and a little of p, which is all the test needs.
        const double halfTurns = (p * (1 / pi) + detail::roundingShift) - detail::roundingShift;
        const double room = std::fabs(p - halfTurns * pi) - marbleLine;
        if (room > decisionMargin && std::fabs(p) < phaseRange) return marbleOf(1.0, col, col2);
        note.estimated = true;
        return marbleOf(sinEstimate(p), col, col2);
    }
};

colour tennisBall(patternMemo&, double x, double y, double z, const colour&, const colour&) {
    const int felt = sideOf(std::fabs(y - 0.55 * doubleAngleSine(x, z)), 0.055);
    if (felt < 0 || (felt == 0 && std::fabs(y - 0.55 * std::sin(2.0 * angleOf(x, z))) < 0.055)) {
        return {0.96, 0.96, 0.9};
    }
    const double k = 0.9 + 0.1 * latticeUnit(floorInt(40.0 * x), floorInt(40.0 * y), floorInt(40.0 * z));
    return {0.8 * k, 0.92 * k, 0.18 * k};
}

// For one point (double) or two (lanes).
template <class value, value (*sine)(value)>
value lavaHeat(value x, value y, value z) {
    return absOf(sine(1.7 * sine(2.0 * z + 4.0 * y) + 5.0 * x) + sine(1.5 * sine(3.0 * x) + 5.5 * y + 3.0 * z) +
                 sine(6.0 * z - 2.0 * x + 3.0 * y));
}

constexpr colour lavaRock = {0.13, 0.08, 0.07};

// The cracks glow where the heat lies below this.
constexpr double lavaCrackLine = 0.28;

// The heat changes by at most 1.7 * 4 + 5.5 + 3 per unit (along y).
constexpr double lavaHeatSlope = 15.3;

colour lavaCrack(double s) {
    const double a = clamp01(square(1.0 - s / lavaCrackLine));
    return lerp({0.95, 0.3, 0.04}, {1.9, 1.5, 0.55}, a);
}

colour lava(patternMemo&, double x, double y, double z, const colour&, const colour&) {
    const double s = lavaHeat<double, librarySin>(x, y, z);
    return s < lavaCrackLine ? lavaCrack(s) : lavaRock;
}

// The estimated s is within 1e-13 of the library's, the crack's colour within 1e-12.
struct lavaLook {
    static constexpr bool reaches = true;
    static lanes value(lanes x, lanes y, lanes z) { return lavaHeat<lanes, sinEstimate>(x, y, z); }
    static colour paint(patternMemo& memo, double s, double x, double y, double z, const colour& col,
                        const colour& col2, quickNote& note) {
        const int side = sideOf(s, lavaCrackLine);
        if (side > 0) {
            note.reach = reachOf(s - lavaCrackLine, lavaHeatSlope);
            return lavaRock;
        }
        if (side == 0) return lava(memo, x, y, z, col, col2);
        note.estimated = true;
        return lavaCrack(s);
    }
};

template <double (*sine)(double)>
double zebraPhase(double x, double y, double z) {
    return 2.2 * sine(2.4 * z + 3.0 * x) + 16.0 * y + 1.2 * sine(5.0 * z - 2.0 * x);
}

constexpr colour zebraWhite = {0.96, 0.96, 0.93};

colour zebra(patternMemo&, double x, double y, double z, const colour&, const colour&) {
    return std::sin(zebraPhase<librarySin>(x, y, z)) > 0.0 ? patInk : zebraWhite;
}

// The sine of the phase is positive exactly between 2k pi and (2k + 1) pi,
// so the phase decides without its sine; it changes by at most 16 per unit
// (along y).
constexpr double zebraPhaseSlope = 16.0;

colour zebraQuick(patternMemo& memo, double x, double y, double z, const colour& col, const colour& col2,
                  quickNote& note) {
    const double a = zebraPhase<sinEstimate>(x, y, z);
    const double halfTurns = floorDown(a / pi);
    const double room = std::min(a - halfTurns * pi, (halfTurns + 1.0) * pi - a);
    if (room > decisionMargin) {
        note.reach = reachOf(room, zebraPhaseSlope);
        return isOdd(static_cast<std::int64_t>(halfTurns)) ? zebraWhite : patInk;
    }
    return zebra(memo, x, y, z, col, col2);
}

// The bounds below which the root of a square lies below a style's limit.
const double leopardSpot = leastSquareReaching(0.2);
const double leopardRing = leastSquareReaching(0.33);
const double nebulaStar = leastSquareReaching(0.09);
const double golfDimple = leastSquareReaching(0.4);

// The styles made of cellular noise say how far they scale the point before
// asking the noise, and how its answer colours the point: from the square of
// f1 alone where a style only compares f1 with constants (`nearestOnly`),
// from f1, f2 and the id otherwise. cellularStyle puts the two together for
// one point, cellularRunOf for a row.
// Their colours are picked by index, not by branches that would go either
// way along the edges of cells and spots.
struct leopardLook {
    static constexpr double at = 3.2;
    static constexpr bool nearestOnly = true;
    static colour paint(double f1Square) {
        constexpr colour fur = {0.88, 0.64, 0.24};
        // The spot lies within the ring.
        static constexpr colour inside[3] = {fur, {0.14, 0.08, 0.04}, scale(0.82, fur)};
        return inside[rootBelow(f1Square, leopardRing) + rootBelow(f1Square, leopardSpot)];
    }
};

struct giraffeLook {
    static constexpr double at = 3.0;
    static constexpr bool nearestOnly = false;
    static colour paint(double f1, double f2, double id) {
        const colour choice[2] = {lerp({0.76, 0.46, 0.14}, {0.48, 0.25, 0.08}, clamp01(id)), {0.93, 0.87, 0.68}};
        return choice[f2 - f1 < 0.1];
    }
};

// The edges of the glowing lines: u within 0.07 of a whole number, v within
// 0.09. Odd wedges of u are on a line (the last runs round the back, over
// u = 16 = 0), even cells of v.
const angleLines neonAcross = longitudeLines(16.0, everyWhole(0, 15, {0.07, 0.93}));
const coordinateLines neonAlong = [] {
    std::vector<double> at = {0.0};
    for (double v : everyWhole(0, 7, {0.09, 0.91})) at.push_back(v);
    at.push_back(8.0);
    return latitudeLines(8.0, at);
}();

colour neonGrid(patternMemo& memo, double x, double y, double z, const colour& col, const colour&) {
    const int along = neonAlong.cellOf(y, memo.lineHint[0]);
    const int across = neonAcross.wedgeOf(x, z, memo.lineHint[1]);
    if ((along >= 0 && along % 2 == 0) || (across >= 0 && across % 2 == 1)) {
        return scale(1.8, lerp(col, patWhite, 0.35));
    }
    if (along >= 0 && across >= 0) return {0.04, 0.03, 0.11};
    const double v = lat(y, 8.0);
    const double u = lon(x, z, 16.0);
    if (std::fabs(u - roundHalfAway(u)) < 0.07 || std::fabs(v - roundHalfAway(v)) < 0.09) {
        return scale(1.8, lerp(col, patWhite, 0.35));
    }
    return {0.04, 0.03, 0.11};
}

struct stainedGlassLook {
    static constexpr double at = 2.6;
    static constexpr bool nearestOnly = false;
    // A cell's own colour, which a row's run works out once for the points
    // nearest to one cell in a row.
    static colour cellColour(double id) { return lerp(hue(frac(id) * 6.0), patWhite, 0.18); }
    static colour paint(double f1, double f2, const colour& cell) {
        const colour choice[2] = {cell, {0.05, 0.04, 0.06}};
        return choice[f2 - f1 < 0.09];
    }
};

// The styles made of fbm say where they ask the noise and how its value
// colours the point; fbmStyle puts the two together for one point, fbmRunOf
// for a row.

// A star is a feature point of cellular(9p) within 0.09. Feature points lie
// at least 0.15 inside their cells, so only the cell holding the point can
// have one that near: it is then the nearest of the eight searched (which
// always include it), by far, and names the star. (nebulaRun finds the stars
// of a row's points together.)
struct nebulaLook {
    static void at(double& x, double& y, double& z) {
        x = 2.5 * x;
        y = 2.5 * y;
        z = 2.5 * z;
    }
    static bool isStar(double square, double id) { return rootBelow(square, nebulaStar) && id > 0.4; }
    static colour star(double id) { return scale(0.9 * id + 1.0, patWhite); }
    static constexpr colour dark = {0.02, 0.02, 0.09};
    static colour glow(double f, const colour& col, const colour& col2) {
        const double w = clamp01(f);
        const double n = clamp01(2.8 * (f - 0.25));
        const colour glow = scale(1.25, lerp(col, col2, w));
        return lerp(dark, glow, n);
    }
    // The same for two points (the lanes of f), into out[0] and out[1].
    static void glowPair(lanes f, const colour& col, const colour& col2, colour* out) {
        const lanes w = clamp01(f);
        const lanes n = clamp01(lanes(2.8) * (f - lanes(0.25)));
        for (std::size_t c = 0; c < 3; ++c) {
            const lanes glow = lanes(1.25) * (lanes(col[c]) + (lanes(col2[c]) - lanes(col[c])) * w);
            const lanes v = lanes(dark[c]) + (glow - lanes(dark[c])) * n;
            out[0][c] = v.first();
            out[1][c] = v.second();
        }
    }
    static colour paint(patternMemo& memo, double f, double x, double y, double z, const colour& col,
                        const colour& col2) {
        const double sx = 9.0 * x, sy = 9.0 * y, sz = 9.0 * z;
        const featureMemo& own = featureOf(memo.feature, sx, sy, sz);
        const double dx = sx - own.fx, dy = sy - own.fy, dz = sz - own.fz;
        if (isStar(dx * dx + dy * dy + dz * dz, own.id)) return star(own.id);
        return glow(f, col, col2);
    }
};

// A dimple's shade takes a power, too dear for every point: a row's points
// are painted as shell, and then those in dimples (`costly`) from a list.
struct golfBallLook {
    static constexpr double at = 6.0;
    static constexpr bool nearestOnly = true;
    static constexpr colour shell = {0.97, 0.97, 0.95};
    static bool costly(double f1Square) { return rootBelow(f1Square, golfDimple); }
    static colour costlyPaint(double f1Square) {
        return scale(0.45 + 0.55 * std::pow(std::sqrt(f1Square) / 0.4, 0.7), shell);
    }
    static colour paint(double f1Square) { return costly(f1Square) ? costlyPaint(f1Square) : shell; }
};

template <double (*sine)(double)>
colour woodWith(patternMemo& memo, double x, double y, double z) {
    const double rho = std::sqrt(square(y) + square(z));
    const double s = sine((0.07 * vnoise(memo.octave[0], 4.0 * x, 4.0 * y, 4.0 * z) + rho) * 40.0);
    const double g = clamp01(square(0.5 * s + 0.5));
    return lerp({0.58, 0.36, 0.17}, {0.34, 0.18, 0.08}, g);
}

colour wood(patternMemo& memo, double x, double y, double z, const colour&, const colour&) {
    return woodWith<librarySin>(memo, x, y, z);
}

colour woodQuick(patternMemo& memo, double x, double y, double z, const colour&, const colour&, quickNote& note) {
    note.estimated = true;
    return woodWith<sinEstimate>(memo, x, y, z);
}

// Whether a glyph pixel of the rain's grid is lit, from its cell (c, r) and
// the fractions within it.
bool rainLit(std::int64_t c, std::int64_t r, double fu, double fv) {
    return latticeUnit(c, r, 7) > 0.3 && 0.15 < fu && fu < 0.85 && 0.1 < fv && fv < 0.9 &&
           latticeUnit(3 * c + truncInt(3.0 * fu), 5 * r + truncInt(5.0 * fv), 11) > 0.45;
}

// The lines where a rain pixel's answer changes: the column's edges, its
// margins and the glyph's sub-columns in u; the row's edges, margins and
// sub-rows in v. Wedge w is column w / 5, part w % 5 of it (0 and 4 are the
// margins, 1 to 3 the sub-columns); cell q is row q / 7, part q % 7 (0 and 6
// the margins, 1 to 5 the sub-rows).
const angleLines rainColumns = longitudeLines(28.0, everyWhole(0, 27, {0.0, 0.15, 1.0 / 3, 2.0 / 3, 0.85}));
const coordinateLines rainRows = [] {
    std::vector<double> at = everyWhole(0, 13, {0.0, 0.1, 0.2, 0.4, 0.6, 0.8, 0.9});
    at.push_back(14.0);
    return latitudeLines(14.0, at);
}();

colour rainGlyph(std::int64_t c, double v) {
    const double fr = frac(3.0 * latticeUnit(c, 0, 5) + v / 14.0);
    const double b = fr * fr * fr;
    return {0.15 + 0.8 * b, 0.55 + 0.45 * b, 0.2 + 0.7 * b};
}

constexpr colour rainDark = {0.0, 0.04, 0.015};

// Whether the glyph pixel in wedge w and cell q is lit, by w * rainCells +
// q, worked out once: a pixel looks it up instead of deciding by branches,
// which would go either way from one glyph pixel to the next.
constexpr int rainWedges = 28 * 5, rainCells = 14 * 7;
const std::vector<bool> rainLitTable = [] {
    std::vector<bool> lit(rainWedges * rainCells);
    for (int w = 0; w < rainWedges; ++w) {
        for (int q = 0; q < rainCells; ++q) {
            const std::int64_t c = w / 5, r = q / 7;
            const int across = w % 5, down = q % 7;
            lit[static_cast<std::size_t>(w * rainCells + q)] =
                across != 0 && across != 4 && down != 0 && down != 6 && latticeUnit(c, r, 7) > 0.3 &&
                latticeUnit(3 * c + across - 1, 5 * r + down - 1, 11) > 0.45;
        }
    }
    return lit;
}();

// For a wedge and cell both found (neither -1).
bool rainLitIn(int w, int q) { return rainLitTable[static_cast<std::size_t>(w * rainCells + q)]; }

// A point too near a line for the tables, from its longitude and latitude.
colour rainNearLine(double x, double y, double z) {
    const double u = lon(x, z, 28.0);
    const double v = lat(y, 14.0);
    const std::int64_t c = floorInt(u);
    if (!rainLit(c, floorInt(v), frac(u), frac(v))) return rainDark;
    return rainGlyph(c, v);
}

colour digitalRain(patternMemo& memo, double x, double y, double z, const colour&, const colour&) {
    const int w = rainColumns.wedgeOf(x, z, memo.lineHint[0]);
    const int q = rainRows.cellOf(y, memo.lineHint[1]);
    if (w < 0 || q < 0) return rainNearLine(x, y, z);
    return rainLitIn(w, q) ? rainGlyph(w / 5, lat(y, 14.0)) : rainDark;
}

// The rain's run: every point dark at first, and a list each of the lit
// points and of those too near a line, painted after.
void rainRun(patternMemo& memo, const double* x, const double* y, const double* z, std::size_t n, const colour&,
             const colour&, colour* out, bool*) {
    constexpr std::size_t block = 128;
    std::uint8_t lit[block], nearLine[block], wedge[block];
    for (std::size_t start = 0; start < n; start += block) {
        const std::size_t count = std::min(block, n - start);
        std::size_t lits = 0, nears = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const int w = rainColumns.wedgeOf(x[start + i], z[start + i], memo.lineHint[0]);
            const int q = rainRows.cellOf(y[start + i], memo.lineHint[1]);
            const bool found = (w >= 0) & (q >= 0);
            const bool on = rainLitIn(std::max(w, 0), std::max(q, 0));
            wedge[i] = static_cast<std::uint8_t>(std::max(w, 0));
            out[start + i] = rainDark;
            lit[lits] = nearLine[nears] = static_cast<std::uint8_t>(i);
            lits += found & on;
            nears += !found;
        }
        for (std::size_t k = 0; k < lits; ++k) {
            const std::size_t i = lit[k];
            out[start + i] = rainGlyph(wedge[i] / 5, lat(y[start + i], 14.0));
        }
        for (std::size_t k = 0; k < nears; ++k) {
            const std::size_t i = start + nearLine[k];
            out[i] = rainNearLine(x[i], y[i], z[i]);
        }
    }
}

struct heatMapLook {
    static void at(double& x, double& y, double& z) {
        x = 2.0 * x + 1.0;
        y = 2.0 * y;
        z = 2.0 * z;
    }
    static colour paint(patternMemo&, double f, double, double y, double, const colour&, const colour&) {
        static constexpr std::array<colour, 5> stops = {{
            {0.05, 0.1, 0.6},
            {0.0, 0.75, 0.95},
            {0.1, 0.8, 0.25},
            {0.98, 0.92, 0.1},
            {0.9, 0.1, 0.08},
        }};
        const double t = (f + 0.18 * y - 0.2) / 0.6;
        return ramp(stops, t);
    }
};

struct skyLook {
    static void at(double& x, double& y, double& z) {
        x = 2.6 * x;
        y = 3.6 * y;
        z = 2.6 * z;
    }
    static colour paint(patternMemo&, double f, double, double, double, const colour&, const colour&) {
        const double s = clamp01((f - 0.5) * 4.0);
        return lerp({0.25, 0.52, 0.95}, {0.99, 0.99, 1.0}, s);
    }
};

struct dalmatianLook {
    static constexpr double at = 3.6;
    static constexpr bool nearestOnly = false;
    static colour paint(double f1, double, double id) {
        static constexpr colour choice[2] = {{0.98, 0.98, 0.97}, patInk};
        return choice[f1 < 0.14 + 0.22 * id && id > 0.25];
    }
};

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
    return frac(angleOf(x, z) / twoPi + 1.4 * y) < 0.5 ? col2 : col;
}

colour rainbow(patternMemo&, double x, double y, double z, const colour&, const colour&) {
    return hue(frac(0.45 * x + 0.5 + 0.2 * y + 0.1 * z) * 6.0);
}

// The blends of waves and soft blobs, for one point (double) or two (lanes).
template <class value, value (*sine)(value)>
value wavesBlend(value x, value y, value z) {
    return clamp01(0.5 * sine((0.1 * sine(5.0 * x + 3.0 * z + 1.0) + y) * 10.0) + 0.5);
}

template <class value, value (*sine)(value)>
value softBlobsBlend(value x, value y, value z) {
    return clamp01(0.25 * sine(4.0 * x + 1.0) + 0.5 + 0.25 * sine(4.0 * y - 2.0 * x + 3.0 * z + 2.0));
}

colour waves(patternMemo&, double x, double y, double z, const colour& col, const colour& col2) {
    return lerp(col, col2, wavesBlend<double, librarySin>(x, y, z));
}

colour softBlobs(patternMemo&, double x, double y, double z, const colour& col, const colour& col2) {
    return lerp(col, col2, softBlobsBlend<double, librarySin>(x, y, z));
}

// Both estimate every colour, from the blend.
template <lanes (*blend)(lanes, lanes, lanes)>
struct blendLook {
    static constexpr bool reaches = false;
    static lanes value(lanes x, lanes y, lanes z) { return blend(x, y, z); }
    static colour paint(patternMemo&, double t, double, double, double, const colour& col, const colour& col2,
                        quickNote& note) {
        note.estimated = true;
        return lerp(col, col2, t);
    }
};
using wavesLook = blendLook<wavesBlend<lanes, sinEstimate>>;
using softBlobsLook = blendLook<softBlobsBlend<lanes, sinEstimate>>;

colour gradient(patternMemo&, double, double y, double, const colour& col, const colour& col2) {
    return lerp(col, col2, clamp01((y + 1.0) * 0.5));
}

// Wedge k is floor(lon(8)) = k, cell q floor(lat(8)) = q.
const angleLines checkColumns = longitudeLines(8.0, everyWhole(0, 7, {0.0}));
const coordinateLines checkRows = latitudeLines(8.0, everyWhole(0, 8, {0.0}));

colour lonLatChecks(patternMemo& memo, double x, double y, double z, const colour&, const colour&) {
    const int k = checkColumns.wedgeOf(x, z, memo.lineHint[0]);
    const int q = checkRows.cellOf(y, memo.lineHint[1]);
    const std::int64_t column = k >= 0 ? k : floorInt(lon(x, z, 8.0));
    const std::int64_t row = q >= 0 ? q : floorInt(lat(y, 8.0));
    if (isOdd(column + row)) return {0.98, 0.9, 0.58};
    return {0.86, 0.11, 0.1};
}

colour bandWithCaps(patternMemo&, double, double, double z, const colour& col, const colour&) {
    const double az = std::fabs(z);
    if (az <= 0.62) return col;
    return az > 0.93 ? patInk : patWhite;
}

template <double (*sine)(double)>
double tigerPhase(double x, double y, double z) {
    return 13.0 * x + 2.5 * sine(2.7 * y + 2.1 * z) + 1.1 * sine(5.0 * z);
}

// Ink where the sine of the phase lies below this.
constexpr double tigerInkBelow = 0.15;

colour tiger(patternMemo&, double x, double y, double z, const colour& col, const colour&) {
    return std::sin(tigerPhase<librarySin>(x, y, z)) < tigerInkBelow ? patInk : col;
}

// The sine of the phase is below tigerInkBelow for phases (modulo a turn)
// below its arcsine or above pi less it, so the phase decides without its
// sine; it changes by at most 13 per unit (along x).
const double tigerLine = std::asin(tigerInkBelow);
constexpr double tigerPhaseSlope = 13.0;

colour tigerQuick(patternMemo& memo, double x, double y, double z, const colour& col, const colour& col2,
                  quickNote& note) {
    const double b = tigerPhase<sinEstimate>(x, y, z);
    // In [0, 2 pi), to a few units in the last place.
    const double t = b - twoPi * floorDown(b / twoPi);
    const double room =
        std::min(std::min(std::fabs(t - tigerLine), std::fabs(t - (pi - tigerLine))), std::fabs(twoPi + tigerLine - t));
    if (room > decisionMargin) {
        note.reach = reachOf(room, tigerPhaseSlope);
        return t < tigerLine || t > pi - tigerLine ? patInk : col;
    }
    return tiger(memo, x, y, z, col, col2);
}

struct cowLook {
    static void at(double& x, double& y, double& z) {
        x = 2.2 * x + 3.0;
        y = 2.2 * y;
        z = 2.2 * z;
    }
    static colour paint(patternMemo&, double f, double, double, double, const colour&, const colour&) {
        if (f > 0.52) return patInk;
        return {0.97, 0.97, 0.95};
    }
};

// ==== 3. The styles made of noise ====

template <class look>
colour fbmStyle(patternMemo& memo, double x, double y, double z, const colour& col, const colour& col2) {
    double nx = x, ny = y, nz = z;
    look::at(nx, ny, nz);
    return look::paint(memo, fbm(memo.octave, nx, ny, nz), x, y, z, col, col2);
}

template <class look>
colour cellularStyle(patternMemo& memo, double x, double y, double z, const colour&, const colour&) {
    const double cx = look::at * x, cy = look::at * y, cz = look::at * z;
    if constexpr (look::nearestOnly) {
        return look::paint(cellularNearestSquare(memo.cells, cx, cy, cz));
    } else {
        const cellularResult c = cellular(memo.cells, cx, cy, cz);
        if constexpr (requires { look::cellColour(0.0); }) {
            return look::paint(c.f1, c.f2, look::cellColour(c.id));
        } else {
            return look::paint(c.f1, c.f2, c.id);
        }
    }
}

// ==== 4. Runs over a row of points ====

using styleFunction = colour (*)(patternMemo&, double, double, double, const colour&, const colour&);
// A style's quicker form, which may estimate the colour and then says so.
using quickFunction = colour (*)(patternMemo&, double, double, double, const colour&, const colour&, quickNote& note);

template <styleFunction style>
void runOf(patternMemo& memo, const double* x, const double* y, const double* z, std::size_t n, const colour& col,
           const colour& col2, colour* out, bool*) {
    for (std::size_t i = 0; i < n; ++i) out[i] = style(memo, x[i], y[i], z[i], col, col2);
}

// A point within the reach of the last point worked out takes its colour;
// the others get theirs from colourOf(i, note). Only a style that estimates
// says so in `estimated`.
template <bool reaches, bool estimates, class colourFunction>
void reachingRun(const double* x, const double* y, const double* z, std::size_t n, colour* out, bool* estimated,
                 colourFunction&& colourOf) {
    double lastX = 0, lastY = 0, lastZ = 0, reach = 0;
    colour last{};
    for (std::size_t i = 0; i < n; ++i) {
        if constexpr (reaches) {
            if (std::fabs(x[i] - lastX) + std::fabs(y[i] - lastY) + std::fabs(z[i] - lastZ) < reach) {
                out[i] = last;
                if constexpr (estimates) estimated[i] = false;
                continue;
            }
        }
        quickNote note;
        last = colourOf(i, note);
        out[i] = last;
        if constexpr (estimates) estimated[i] = note.estimated;
        reach = note.estimated ? 0.0 : note.reach;
        lastX = x[i];
        lastY = y[i];
        lastZ = z[i];
    }
}

template <quickFunction style, bool estimates>
void quickRunOf(patternMemo& memo, const double* x, const double* y, const double* z, std::size_t n, const colour& col,
                const colour& col2, colour* out, bool* estimated) {
    reachingRun<true, estimates>(x, y, z, n, out, estimated, [&](std::size_t i, quickNote& note) {
        return style(memo, x[i], y[i], z[i], col, col2, note);
    });
}

// Two of a row's points from index i on, or the last one twice.
lanes pairAt(const double* v, std::size_t i, std::size_t n) { return i + 1 < n ? lanes::load(v + i) : lanes(v[i]); }

// A style's deciding value (look::value) worked out for two points at a
// time, a point and the next, then each point's colour from its own value
// (look::paint), with a note as the quicker forms give, and with their
// reaches where the look's notes give them (look::reaches). The next point's
// value is kept until it is needed or passed.
// Tried: pairs for tiger, zebra, globe and camouflage, and the arc tangent's
// estimate or reaches for spiral and zigzag; no faster (docs/speed-journal.md, sines).
template <class look, bool estimates>
void pairRunOf(patternMemo& memo, const double* x, const double* y, const double* z, std::size_t n,
               const colour& col, const colour& col2, colour* out, bool* estimated) {
    double value[2] = {};
    std::size_t valueAt = n;  // the point whose value is value[1], if any
    reachingRun<look::reaches, estimates>(x, y, z, n, out, estimated, [&](std::size_t i, quickNote& note) {
        if (i == valueAt) {
            value[0] = value[1];
            valueAt = n;
        } else {
            look::value(pairAt(x, i, n), pairAt(y, i, n), pairAt(z, i, n)).store(value);
            valueAt = i + 1;
        }
        return look::paint(memo, value[0], x[i], y[i], z[i], col, col2, note);
    });
}

// The noise of `count` (at most fbmBlock) of a row's points from `start`,
// asked where the style's look asks it.
template <class look>
void fbmOfRowBlock(const double* x, const double* y, const double* z, std::size_t start, std::size_t count, double* f) {
    double nx[fbmBlock], ny[fbmBlock], nz[fbmBlock];
    for (std::size_t i = 0; i < count; ++i) {
        nx[i] = x[start + i], ny[i] = y[start + i], nz[i] = z[start + i];
        look::at(nx[i], ny[i], nz[i]);
    }
    fbmOfPoints(nx, ny, nz, count, f);
}

// The noise of a row's points a block at a time, then each point's colour.
template <class look>
void fbmRunOf(patternMemo& memo, const double* x, const double* y, const double* z, std::size_t n, const colour& col,
              const colour& col2, colour* out, bool*) {
    double f[fbmBlock];
    for (std::size_t start = 0; start < n; start += fbmBlock) {
        const std::size_t count = std::min(fbmBlock, n - start);
        fbmOfRowBlock<look>(x, y, z, start, count, f);
        for (std::size_t i = 0; i < count; ++i) {
            out[start + i] = look::paint(memo, f[i], x[start + i], y[start + i], z[start + i], col, col2);
        }
    }
}

// The cellular noise of a row's points a block at a time, then each point's colour.
template <class look>
void cellularRunOf(patternMemo& memo, const double* x, const double* y, const double* z, std::size_t n, const colour&,
                   const colour&, colour* out, bool*) {
    double cx[cellularBlock], cy[cellularBlock], cz[cellularBlock];
    double f1[cellularBlock], f2[cellularBlock], id[cellularBlock];
    for (std::size_t start = 0; start < n; start += cellularBlock) {
        const std::size_t count = std::min(cellularBlock, n - start);
        for (std::size_t i = 0; i < count; ++i) {
            cx[i] = look::at * x[start + i], cy[i] = look::at * y[start + i], cz[i] = look::at * z[start + i];
        }
        if constexpr (requires { look::costly(0.0); }) {
            cellularNearestSquares(memo.blocks, cx, cy, cz, count, f1);
            std::uint8_t costly[cellularBlock];
            std::size_t costlyCount = 0;
            for (std::size_t i = 0; i < count; ++i) {
                out[start + i] = look::shell;
                costly[costlyCount] = static_cast<std::uint8_t>(i);
                costlyCount += look::costly(f1[i]);
            }
            for (std::size_t k = 0; k < costlyCount; ++k) out[start + costly[k]] = look::costlyPaint(f1[costly[k]]);
        } else if constexpr (look::nearestOnly) {
            cellularNearestSquares(memo.blocks, cx, cy, cz, count, f1);
            for (std::size_t i = 0; i < count; ++i) out[start + i] = look::paint(f1[i]);
        } else if constexpr (requires { look::cellColour(0.0); }) {
            cellularOfPoints(memo.blocks, cx, cy, cz, count, f1, f2, id);
            // The points of a run with one id, without a branch; before the
            // first point the last id is none.
            std::uint8_t run[cellularBlock];
            std::size_t runs = 0;
            double last = std::numeric_limits<double>::quiet_NaN();
            for (std::size_t i = 0; i < count; ++i) {
                runs += id[i] != last;
                run[i] = static_cast<std::uint8_t>(runs - 1);
                last = cx[runs - 1] = id[i];
            }
            // cx is free again: the runs' ids, then their colours.
            colour cell[cellularBlock];
            for (std::size_t r = 0; r < runs; ++r) cell[r] = look::cellColour(cx[r]);
            for (std::size_t i = 0; i < count; ++i) out[start + i] = look::paint(f1[i], f2[i], cell[run[i]]);
        } else {
            cellularOfPoints(memo.blocks, cx, cy, cz, count, f1, f2, id);
            for (std::size_t i = 0; i < count; ++i) out[start + i] = look::paint(f1[i], f2[i], id[i]);
        }
    }
}

// Nebula's run: the noise and the stars of a block of points together.
void nebulaRun(patternMemo&, const double* x, const double* y, const double* z, std::size_t n, const colour& col,
               const colour& col2, colour* out, bool*) {
    double f[fbmBlock];
    double sx[fbmBlock], sy[fbmBlock], sz[fbmBlock], square[fbmBlock], id[fbmBlock];
    for (std::size_t start = 0; start < n; start += fbmBlock) {
        const std::size_t count = std::min(fbmBlock, n - start);
        fbmOfRowBlock<nebulaLook>(x, y, z, start, count, f);
        for (std::size_t i = 0; i < count; ++i) {
            sx[i] = 9.0 * x[start + i], sy[i] = 9.0 * y[start + i], sz[i] = 9.0 * z[start + i];
        }
        ownFeatureSquares(sx, sy, sz, count, square, id);
        // The glow two points at a time, channel by channel; then the stars.
        std::size_t i = 0;
        for (; i + 1 < count; i += 2) nebulaLook::glowPair(lanes::load(f + i), col, col2, out + start + i);
        if (i < count) out[start + i] = nebulaLook::glow(f[i], col, col2);
        for (i = 0; i < count; ++i) {
            if (nebulaLook::isStar(square[i], id[i])) out[start + i] = nebulaLook::star(id[i]);
        }
    }
}

// ==== 5. The style table ====

// Everything about one style that the drawing asks for: its colour at one
// point, its run over a row of points, and two facts about that run. The
// makers below give the run and its facts from one template argument, so a
// run never sets flags that the drawing did not make room for.
struct styleRecord {
    styleFunction colourAt = nullptr;
    patternRun run = nullptr;
    bool estimates = false;        // the run may set estimated[i]
    bool keepsCellBlocks = false;  // the run uses memo.blocks
};

// A style worked out point by point.
template <styleFunction style>
constexpr styleRecord exact() {
    return {style, runOf<style>};
}

// A style with a quicker form, which estimates colours or never does.
template <styleFunction style, quickFunction quicker, bool estimates>
constexpr styleRecord withQuick() {
    return {style, quickRunOf<quicker, estimates>, estimates};
}

// A style whose deciding value is worked out two points at a time; its
// looks estimate colours.
template <styleFunction style, class look>
constexpr styleRecord inPairs() {
    return {style, pairRunOf<look, true>, true};
}

// The styles made of fbm and of cellular noise, from their looks.
template <class look>
constexpr styleRecord ofFbm() {
    return {fbmStyle<look>, fbmRunOf<look>};
}
template <class look>
constexpr styleRecord ofCells() {
    return {cellularStyle<look>, cellularRunOf<look>, false, true};
}

// By style number.
constexpr styleRecord styles[] = {
    exact<plain>(),                                   // 0
    exact<beachBall>(),                               // 1
    exact<stripes>(),                                 // 2
    exact<icoDots>(),                                 // 3
    exact<solidChecks>(),                             // 4
    exact<spiral>(),                                  // 5
    exact<rainbow>(),                                 // 6
    exact<targetRings>(),                             // 7
    exact<eye>(),                                     // 8
    inPairs<waves, wavesLook>(),                      // 9
    inPairs<softBlobs, softBlobsLook>(),              // 10
    exact<gradient>(),                                // 11
    exact<lonLatChecks>(),                            // 12
    exact<mirrorTiles>(),                             // 13
    exact<bandWithCaps>(),                            // 14
    withQuick<camouflage, camouflageQuick, false>(),  // 15
    withQuick<tiger, tigerQuick, false>(),            // 16
    exact<smiley>(),                                  // 17
    withQuick<globe, globeQuick, false>(),            // 18
    exact<basketball>(),                              // 19
    inPairs<marble, marbleLook>(),                    // 20
    exact<tennisBall>(),                              // 21
    inPairs<lava, lavaLook>(),                        // 22
    withQuick<zebra, zebraQuick, false>(),            // 23
    ofCells<leopardLook>(),                           // 24
    ofFbm<cowLook>(),                                 // 25
    ofCells<giraffeLook>(),                           // 26
    exact<neonGrid>(),                                // 27
    ofCells<stainedGlassLook>(),                      // 28
    {fbmStyle<nebulaLook>, nebulaRun},                // 29
    ofCells<golfBallLook>(),                          // 30
    withQuick<wood, woodQuick, true>(),               // 31
    {digitalRain, rainRun},                           // 32
    ofFbm<heatMapLook>(),                             // 33
    ofFbm<skyLook>(),                                 // 34
    ofCells<dalmatianLook>(),                         // 35
    exact<zigzag>(),                                  // 36
    exact<puzzleCube>(),                              // 37
};
static_assert(std::size(styles) == patternCount, "one record for each style number");

// The record of a style number; numbers outside 1..patternCount - 1 are plain.
const styleRecord& recordOf(std::int64_t style) {
    return styles[style >= 1 && style < patternCount ? static_cast<std::size_t>(style) : 0];
}

}  // namespace

// ==== 6. The interface ====

colour patternColor(std::int64_t style, double x, double y, double z, const colour& col, const colour& col2) {
    if (style < 1 || style >= patternCount) return col;
    patternMemo memo;
    return styles[static_cast<std::size_t>(style)].colourAt(memo, x, y, z, col, col2);
}

patternRun patternRunFor(std::int64_t style) { return recordOf(style).run; }

bool patternEstimates(std::int64_t style) { return recordOf(style).estimates; }

bool patternKeepsCellBlocks(std::int64_t style) { return recordOf(style).keepsCellBlocks; }

}  // namespace zibber
