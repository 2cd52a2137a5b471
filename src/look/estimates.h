// Quick estimates of sine, cosine, arc tangent and powers, for work that
// only asks which side of a line a value falls on: the pattern styles, and the
// rounding of a ball's light to 32-bit floats.
//
// An estimate never decides alone: a style first works its deciding value out
// from estimates; when that value lies farther than `decisionMargin` from
// every line where the answer changes, the answer is the one the library's
// functions give, and the library is never called. Only near a line does the
// style compute the value again, exactly as written, with the library. The
// pixels are the same bit for bit; most of them just cost less.
//
// The estimates stay within `estimateError` of the library's results (a unit
// test holds them to it over many arguments); the styles' formulas multiply
// such differences by less than 100, so the margin leaves a factor of more
// than a thousand to spare.
//
// Where the deciding value grows with one coordinate, or with an angle round
// an axis, the lines can instead be moved into the coordinates once
// (`coordinateLines`, `angleLines`): a pixel then compares its coordinates
// with them, and needs no value at all unless it lies near one.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include "core/always_inline.h"
#include "core/lanes.h"
#include "core/rounding.h"

namespace zibber {

inline constexpr double estimateError = 1e-14;

inline constexpr double decisionMargin = 1e-9;

namespace detail {

// The circle in 64 steps: 2 pi / 64 split so that n times the first part is
// exact for n below 2^20, and the rest.
inline constexpr double stepHigh = 0.09817477042088285;
inline constexpr double stepLow = 3.79818781656637e-12;
inline constexpr double stepsPerRadian = 10.185916357881302;
// Beyond this the library is asked directly.
inline constexpr double estimateRange = 1e5;
// Adding and taking away 1.5 * 2^52 rounds a double below 2^51 to a whole
// number, without a branch.
inline constexpr double roundingShift = 6755399441055744.0;

// sin and cos at the 64 steps, from the library, and the Taylor series of
// atan about i / 32 for i = 0..32 to the eighth power, made once. The series'
// coefficient of h^k is (-1)^k / k * Im((c + i)^-k).
struct trigTables {
    std::array<double, 64> sin{}, cos{};
    std::array<std::array<double, 9>, 33> atan{};
};
inline const trigTables& tables() {
    static const trigTables t = [] {
        trigTables m;
        for (std::size_t i = 0; i < 64; ++i) {
            m.sin[i] = std::sin(static_cast<double>(i) * (2 * std::numbers::pi / 64));
            m.cos[i] = std::cos(static_cast<double>(i) * (2 * std::numbers::pi / 64));
        }
        for (std::size_t i = 0; i < m.atan.size(); ++i) {
            const double c = static_cast<double>(i) / 32;
            m.atan[i][0] = std::atan(c);
            const std::complex<double> inverse = 1.0 / std::complex<double>(c, 1.0);
            std::complex<double> power = 1.0;
            for (std::size_t k = 1; k < m.atan[i].size(); ++k) {
                power *= inverse;
                m.atan[i][k] = (k % 2 == 0 ? 1.0 : -1.0) / static_cast<double>(k) * power.imag();
            }
        }
        return m;
    }();
    return t;
}

// The step of the table nearest the whole number n, a quarter turn on per quarter.
inline std::size_t stepIndex(double n, std::size_t quarter) {
    return (static_cast<std::size_t>(static_cast<std::int64_t>(n)) + 16 * quarter) & 63;
}
inline double stepValues(const std::array<double, 64>& table, double n, std::size_t quarter) {
    return table[stepIndex(n, quarter)];
}
inline lanes stepValues(const std::array<double, 64>& table, lanes n, std::size_t quarter) {
    return lanes(table[stepIndex(n.first(), quarter)], table[stepIndex(n.second(), quarter)]);
}

// sin(x + quarter * pi/2) from the nearest step, for one argument (double) or
// two (lanes): the remainder d is within pi/64, where four terms of each
// series leave less than 1e-14.
template <class value>
ZIBBER_ALWAYS_INLINE value sinFromSteps(value x, std::size_t quarter) {
    const value n = (x * stepsPerRadian + roundingShift) - roundingShift;
    const value d = (x - n * stepHigh) - n * stepLow;
    const value d2 = d * d;
    const value sinD = d + d * d2 * (-1.0 / 6 + d2 * (1.0 / 120 + d2 * (-1.0 / 5040)));
    const value cosD = 1 + d2 * (-1.0 / 2 + d2 * (1.0 / 24 + d2 * (-1.0 / 720 + d2 * (1.0 / 40320))));
    const trigTables& t = tables();
    return stepValues(t.sin, n, quarter) * cosD + stepValues(t.cos, n, quarter) * sinD;
}

// Whether both arguments lie where the steps serve.
inline bool inEstimateRange(double x) { return std::fabs(x) < estimateRange; }
inline bool inEstimateRange(lanes x) { return lessMask(absOf(x), lanes(estimateRange)) == 3; }

}  // namespace detail

inline double sinEstimate(double x) {
    if (!detail::inEstimateRange(x)) return std::sin(x);
    return detail::sinFromSteps(x, 0);
}

inline double cosEstimate(double x) {
    if (!detail::inEstimateRange(x)) return std::cos(x);
    return detail::sinFromSteps(x, 1);
}

// The same for two arguments at once, for the styles that work out a row's
// points two at a time.
inline lanes sinEstimate(lanes x) {
    if (!detail::inEstimateRange(x)) return lanes(sinEstimate(x.first()), sinEstimate(x.second()));
    return detail::sinFromSteps(x, 0);
}

inline lanes cosEstimate(lanes x) {
    if (!detail::inEstimateRange(x)) return lanes(cosEstimate(x.first()), cosEstimate(x.second()));
    return detail::sinFromSteps(x, 1);
}

// The angle of the point (x, y), in [-pi, pi], with the library's signs for
// zeros.
inline double atan2Estimate(double y, double x) {
    const double ax = std::fabs(x), ay = std::fabs(y);
    const double across = std::max(ax, ay);
    if (!(across < detail::estimateRange) || across == 0) return std::atan2(y, x);
    const double a = std::min(ax, ay) / across;  // in [0, 1]
    // The series about the nearest of 33 points c: within 1/64 of c, eight
    // powers leave less than 1e-17.
    const auto i = static_cast<std::size_t>(static_cast<std::int64_t>(a * 32 + 0.5));
    const double h = a - static_cast<double>(i) / 32;
    const std::array<double, 9>& k = detail::tables().atan[i];
    const double h2 = h * h;
    const double high = k[5] + h * k[6] + h2 * (k[7] + h * k[8]);
    double angle = k[0] + h * k[1] + h2 * (k[2] + h * k[3] + h2 * (k[4] + h * high));
    // Into the right octant and quadrant by arithmetic rather than branches,
    // which would go either way from one pixel to the next.
    const double steep = ay > ax ? 1.0 : 0.0;
    angle = steep * (std::numbers::pi / 2) + (1 - 2 * steep) * angle;
    const double left = std::signbit(x) ? 1.0 : 0.0;
    angle = left * std::numbers::pi + (1 - 2 * left) * angle;
    return std::copysign(angle, y);
}

// sin(2 atan2(a, b)), which is 2ab / (a^2 + b^2): within a few units in the
// last place of the library's (which rounds an angle first), and NaN at the
// origin, where no decision can be made from it.
inline double doubleAngleSine(double a, double b) { return 2.0 * a * b / (a * a + b * b); }

namespace detail {

// ln 2 and ln 2 / 64 split so that whole multiples of the first parts up to
// 2^20 are exact, and the rests.
inline constexpr double ln2High = 0.6931471803691238;
inline constexpr double ln2Low = 1.9082149292705877e-10;
inline constexpr double ln2StepHigh = 0.01083042469326756;
inline constexpr double ln2StepLow = 2.9815858269852933e-12;
inline constexpr double stepsPerLn2 = 92.33248261689366;

// For the logarithm: the mantissa's range [1, 2) in 128 steps, with 1/c and
// ln c at each step's centre c; for the exponential, 2^(i/64). From the
// library, made once.
struct powTables {
    std::array<double, 128> inverse{}, logCentre{};
    std::array<double, 64> twoTo{};
};
inline const powTables& powTable() {
    static const powTables t = [] {
        powTables m;
        for (std::size_t i = 0; i < 128; ++i) {
            const double c = 1 + (static_cast<double>(i) + 0.5) / 128;
            m.inverse[i] = 1 / c;
            m.logCentre[i] = std::log(c);
        }
        for (std::size_t i = 0; i < 64; ++i) m.twoTo[i] = std::exp2(static_cast<double>(i) / 64);
        return m;
    }();
    return t;
}

// What the logarithm of x > 0 starts from: its binary exponent, its mantissa
// in [1, 2), and the step of the tables the mantissa falls in.
struct logParts {
    double exponent;
    double mantissa;
    std::size_t step;
};
inline logParts logPartsOf(double x) {
    const auto bits = std::bit_cast<std::uint64_t>(x);
    return {static_cast<double>(static_cast<std::int64_t>(bits >> 52) - 1023),
            std::bit_cast<double>((bits & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull),
            static_cast<std::size_t>((bits >> 45) & 127)};
}

// ln x = e ln 2 + ln c + ln(1 + s), with |s| below 1/256: seven terms. For
// one x (double) or two (lanes), in the same steps.
template <class value>
ZIBBER_ALWAYS_INLINE value logFromParts(value e, value mantissa, value inverse, value logCentre) {
    const value s = mantissa * inverse - 1;
    const value s2 = s * s;
    const value log1p =
        s - s2 * (1.0 / 2 - s * (1.0 / 3 - s * (1.0 / 4 - s * (1.0 / 5 - s * (1.0 / 6 - s / value(7))))));
    return e * ln2High + (logCentre + (log1p + e * ln2Low));
}

// e^z = 2^(k/64) e^r with |r| below ln 2 / 128: k, a whole number, and e^r
// in seven terms.
template <class value>
ZIBBER_ALWAYS_INLINE value stepsOf(value z) {
    return (z * stepsPerLn2 + roundingShift) - roundingShift;
}
template <class value>
ZIBBER_ALWAYS_INLINE value expOfRemainder(value z, value k) {
    const value r = (z - k * ln2StepHigh) - k * ln2StepLow;
    return 1 + r * (1 + r * (1.0 / 2 + r * (1.0 / 6 + r * (1.0 / 24 + r * (1.0 / 120 + r * (1.0 / 720))))));
}

// 2^(k/64) as the table's 2^((k mod 64)/64) and a power of two.
struct stepPower {
    double table;
    double scale;
};
inline stepPower stepPowerOf(double k) {
    const auto whole = static_cast<std::int64_t>(k);
    return {powTable().twoTo[static_cast<std::size_t>(whole & 63)],
            std::bit_cast<double>(static_cast<std::uint64_t>(1023 + (whole >> 6)) << 52)};
}

inline bool powEstimateServes(double x) { return x > 1e-300 && x < 2; }
inline bool expEstimateServes(double z) { return z > -667 && z < 700; }
// Whether they serve both lanes.
inline bool powEstimateServes(lanes x) { return (lessMask(lanes(1e-300), x) & lessMask(x, lanes(2.0))) == 3; }
inline bool expEstimateServes(lanes z) { return (lessMask(lanes(-667.0), z) & lessMask(z, lanes(700.0))) == 3; }

}  // namespace detail

// x^y for x in (0, 2) and a moderate y (the light's exponents, 1.35 to 90),
// within 1e-12 of it relatively (the rounding of y ln x, up to about 700, is
// most of that). Results below 1e-290 and anything outside
// that range come from the library.
inline double powEstimate(double x, double y) {
    using namespace detail;
    if (!powEstimateServes(x)) return std::pow(x, y);
    const logParts p = logPartsOf(x);
    const powTables& t = powTable();
    const double z = y * logFromParts(p.exponent, p.mantissa, t.inverse[p.step], t.logCentre[p.step]);
    if (!expEstimateServes(z)) return std::pow(x, y);
    const double k = stepsOf(z);
    const stepPower s = stepPowerOf(k);
    return s.table * expOfRemainder(z, k) * s.scale;
}

// The same for two x at once: each lane as powEstimate gives it.
inline lanes powEstimate(lanes x, double y) {
    using namespace detail;
    const double a = x.first(), b = x.second();
    if (!powEstimateServes(x)) return lanes(powEstimate(a, y), powEstimate(b, y));
    const logParts p = logPartsOf(a), q = logPartsOf(b);
    const powTables& t = powTable();
    const lanes z = y * logFromParts(lanes(p.exponent, q.exponent), lanes(p.mantissa, q.mantissa),
                                     lanes(t.inverse[p.step], t.inverse[q.step]),
                                     lanes(t.logCentre[p.step], t.logCentre[q.step]));
    if (!expEstimateServes(z)) return lanes(powEstimate(a, y), powEstimate(b, y));
    const lanes k = stepsOf(z);
    const stepPower s = stepPowerOf(k.first()), u = stepPowerOf(k.second());
    return lanes(s.table, u.table) * expOfRemainder(z, k) * lanes(s.scale, u.scale);
}

// Whether every value within `error` of v rounds to the same 32-bit float as
// v does: v lies farther than that from the two midpoints beside float(v).
// Meant for values in the normal range of floats.
inline bool sameFloatWithin(double v, double error) {
    const float f = static_cast<float>(v);
    if (!(f > 0) || !std::isfinite(f)) return false;
    const auto bits = std::bit_cast<std::uint32_t>(f);
    const double below = (static_cast<double>(f) + static_cast<double>(std::bit_cast<float>(bits - 1))) / 2;
    const double above = (static_cast<double>(f) + static_cast<double>(std::bit_cast<float>(bits + 1))) / 2;
    return v - below > error && above - v > error;
}

// The same for two values at once: bit k set where it holds for lane k.
inline unsigned sameFloatsWithin(lanes v, lanes error) {
#if ZIBBER_LANES_SSE2
    const __m128 f = _mm_cvtpd_ps(v.v);
    const __m128i bits = _mm_castps_si128(f);
    const lanes rounded(_mm_cvtps_pd(f));
    const lanes before(_mm_cvtps_pd(_mm_castsi128_ps(_mm_sub_epi32(bits, _mm_set1_epi32(1)))));
    const lanes after(_mm_cvtps_pd(_mm_castsi128_ps(_mm_add_epi32(bits, _mm_set1_epi32(1)))));
    const lanes below = (rounded + before) / lanes(2.0);
    const lanes above = (rounded + after) / lanes(2.0);
    // A positive float is finite where it lies below infinity.
    return lessMask(lanes(0.0), rounded) & lessMask(rounded, lanes(std::numeric_limits<double>::infinity())) &
           lessMask(error, v - below) & lessMask(error, above - v);
#else
    return (sameFloatWithin(v.first(), error.first()) ? 1u : 0u) |
           (sameFloatWithin(v.second(), error.second()) ? 2u : 0u);
#endif
}

// Whether v lies within the decision margin of a whole multiple of `step`.
inline bool nearMultiple(double v, double step) {
    const double q = v / step;
    return !(std::fabs(q - roundHalfAway(q)) * step > decisionMargin);
}

// Whether v lies within the decision margin of `line`.
inline bool nearLine(double v, double line) { return !(std::fabs(v - line) > decisionMargin); }

// Lines where a style's answer changes, kept as the places where the deciding
// value crosses them, so that a pixel can tell which cell between two lines it
// lies in by comparing its coordinates with them, without working the value
// out, wherever it lies farther than the decision margin from every line.
// Only near a line does the style ask the library.

// Lines at given values of a coordinate y, ascending. For a deciding value
// that moves at least as fast as y does (an arc sine of y, or a multiple of
// one, as latitudes are), a y farther than the margin from a line gives a
// value farther than the margin from the value's line.
class coordinateLines {
public:
    explicit coordinateLines(std::vector<double> at) : at_(std::move(at)) {}

    // The cell k, between lines k and k + 1, that holds y with the margin to
    // spare; -1 when y lies within the margin of a line or outside the first
    // and last. `hint` is the cell found before, or -1: a pixel's neighbour
    // mostly lies in the same cell or the next.
    int cellOf(double y, int& hint) const {
        const int cells = static_cast<int>(at_.size()) - 1;
        int k = hint;
        if (k >= 0 && y > at_[k + 1] && k + 1 < cells) ++k;
        if (k >= 0 && y < at_[k] && k > 0) --k;
        if (!(k >= 0 && y >= at_[k] && y <= at_[k + 1])) {
            k = static_cast<int>(std::upper_bound(at_.begin(), at_.end(), y) - at_.begin()) - 1;
            if (k < 0 || k >= cells) {
                hint = -1;
                return -1;
            }
        }
        hint = k;
        return y - at_[k] > decisionMargin && at_[k + 1] - y > decisionMargin ? k : -1;
    }

private:
    std::vector<double> at_;
};

// Lines through the origin at given angles, ascending in [-pi, pi), every
// two neighbours (the last and the first, round the back) less than pi
// apart. The cells are the wedges between them: wedge k runs from line k to
// line k + 1, and the last wedge from the last line round to the first. A
// point's side of a line is the sign of a cross product, ρ sin(φ - θ), so
// the wedge of an angle atan2(a, b) is found without an arc tangent.
class angleLines {
public:
    explicit angleLines(const std::vector<double>& angles) : angle_(angles) {
        for (double t : angles) {
            cos_.push_back(std::cos(t));
            sin_.push_back(std::sin(t));
        }
        // The first line again, a turn on, closes the last wedge.
        cos_.push_back(cos_.front());
        sin_.push_back(sin_.front());
    }

    // The wedge that holds the angle atan2(a, b) farther than the decision
    // margin from both its lines; -1 when it lies within the margin of a
    // line (the origin included). `hint` as for coordinateLines.
    int wedgeOf(double a, double b, int& hint) const {
        const int wedges = static_cast<int>(angle_.size());
        // rho sin(φ - θ) is above rho times the margin, and |a| + |b| is at
        // least rho: beyond this the angle is more than the margin from θ.
        const double room = decisionMargin * (std::fabs(a) + std::fabs(b));
        int k = hint;
        // Past one of the wedge's lines: try the wedges beyond it, a few.
        for (int step = 0; k >= 0 && step < 4; ++step) {
            const double low = side(a, b, k), high = side(a, b, k + 1);
            if (low > room && high < -room) {
                hint = k;
                return k;
            }
            if (!(high < -room)) {
                k = k + 1 == wedges ? 0 : k + 1;
            } else {
                k = k == 0 ? wedges - 1 : k - 1;
            }
        }
        // Anywhere: start from the library's angle, then check as above.
        const double angle = std::atan2(a, b);
        k = static_cast<int>(std::upper_bound(angle_.begin(), angle_.end(), angle) - angle_.begin()) - 1;
        if (k < 0) k = wedges - 1;
        hint = k;
        return side(a, b, k) > room && side(a, b, k + 1) < -room ? k : -1;
    }

private:
    double side(double a, double b, int k) const {
        return a * cos_[static_cast<std::size_t>(k)] - b * sin_[static_cast<std::size_t>(k)];
    }
    std::vector<double> angle_, cos_, sin_;
};

}  // namespace zibber
