// Two 64-bit floats worked on at once, for arithmetic that is the same for
// two independent things (two balls' matrices, two pixels' noise). Each lane
// gets exactly what the operation on one double gives: the processor's vector
// instructions round every lane as its scalar ones do, and sqrt is correctly
// rounded either way. Where there are no such instructions it is two doubles.
#pragma once

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#include <emmintrin.h>
#define ZIBBER_LANES_SSE2 1
#endif
#include <bit>
#include <cmath>
#include <cstdint>

namespace zibber {

// Two 32-bit integers made from the lanes.
struct wholePair {
    std::int32_t first, second;
};

#if ZIBBER_LANES_SSE2

struct lanes {
    __m128d v;

    lanes() = default;
    // (Written as an unpacking rather than _mm_set1_pd, which some compilers
    // build at run time even from a constant.)
    explicit lanes(double both) : v(_mm_unpacklo_pd(_mm_set_sd(both), _mm_set_sd(both))) {}
    lanes(double first, double second) : v(_mm_set_pd(second, first)) {}
    explicit lanes(__m128d raw) : v(raw) {}

    // Two doubles side by side in memory.
    static lanes load(const double* p) { return lanes(_mm_loadu_pd(p)); }
    void store(double* p) const { _mm_storeu_pd(p, v); }

    double first() const { return _mm_cvtsd_f64(v); }
    double second() const { return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); }
};

inline lanes operator+(lanes a, lanes b) { return lanes(_mm_add_pd(a.v, b.v)); }
inline lanes operator-(lanes a, lanes b) { return lanes(_mm_sub_pd(a.v, b.v)); }
inline lanes operator*(lanes a, lanes b) { return lanes(_mm_mul_pd(a.v, b.v)); }
inline lanes operator/(lanes a, lanes b) { return lanes(_mm_div_pd(a.v, b.v)); }
inline lanes sqrt(lanes a) { return lanes(_mm_sqrt_pd(a.v)); }

// std::max(a, b) and std::min(a, b) of single doubles, NaNs and signed zeros
// included, always as the processor's selection: compilers sometimes make
// branches of them, which go either way from one pixel to the next. (The
// instructions give their second operand unless the first is greater, or
// less: a < b ? b : a is maxsd(b, a).)
inline double maxOf(double a, double b) { return _mm_cvtsd_f64(_mm_max_sd(_mm_set_sd(b), _mm_set_sd(a))); }
inline double minOf(double a, double b) { return _mm_cvtsd_f64(_mm_min_sd(_mm_set_sd(b), _mm_set_sd(a))); }
// The same in each lane.
inline lanes max(lanes a, lanes b) { return lanes(_mm_max_pd(b.v, a.v)); }
inline lanes min(lanes a, lanes b) { return lanes(_mm_min_pd(b.v, a.v)); }
// |a| in each lane: the sign bit cleared, as std::fabs does.
inline lanes absOf(lanes a) { return lanes(_mm_andnot_pd(lanes(-0.0).v, a.v)); }
// Bit k set where lane k of a is less than that of b (never for a NaN).
inline unsigned lessMask(lanes a, lanes b) { return static_cast<unsigned>(_mm_movemask_pd(_mm_cmplt_pd(a.v, b.v))); }
// Bit k set where lane k of a equals that of b (never for a NaN).
inline unsigned equalMask(lanes a, lanes b) { return static_cast<unsigned>(_mm_movemask_pd(_mm_cmpeq_pd(a.v, b.v))); }
// Bit k set where lane k of a is not at least that of b: less, or either is
// no number (the lanes of !(a >= b)).
inline unsigned notAtLeastMask(lanes a, lanes b) {
    return static_cast<unsigned>(_mm_movemask_pd(_mm_cmpnge_pd(a.v, b.v)));
}

// value, with +0 in each lane where lane k of a is less than that of b (never
// for a NaN): a selection, not a branch.
inline lanes zeroWhereLess(lanes value, lanes a, lanes b) {
    return lanes(_mm_andnot_pd(_mm_cmplt_pd(a.v, b.v), value.v));
}
inline double zeroWhereLess(double value, double a, double b) {
    return _mm_cvtsd_f64(_mm_andnot_pd(_mm_cmplt_sd(_mm_set_sd(a), _mm_set_sd(b)), _mm_set_sd(value)));
}

// `yes` in each lane where lane k of a is less than that of b, `no` in the
// others (and for a NaN): a selection, not a branch.
inline lanes pickWhereLess(lanes a, lanes b, lanes yes, lanes no) {
    const __m128d mask = _mm_cmplt_pd(a.v, b.v);
    return lanes(_mm_or_pd(_mm_and_pd(mask, yes.v), _mm_andnot_pd(mask, no.v)));
}

// pick (below) of a pair of lanes.
inline lanes pick(bool c, lanes yes, lanes no) {
    const __m128d mask = _mm_castsi128_pd(_mm_set1_epi64x(-static_cast<std::int64_t>(c)));
    return lanes(_mm_or_pd(_mm_and_pd(mask, yes.v), _mm_andnot_pd(mask, no.v)));
}

// Each lane truncated toward zero, as a 32-bit integer: for values of
// magnitude below 2^31.
inline wholePair truncWholes(lanes a) {
    const __m128i w = _mm_cvttpd_epi32(a.v);
    return {_mm_cvtsi128_si32(w), _mm_cvtsi128_si32(_mm_shuffle_epi32(w, 1))};
}
// Each lane's whole part toward zero, for the same values.
inline lanes truncated(lanes a) { return lanes(_mm_cvtepi32_pd(_mm_cvttpd_epi32(a.v))); }

#else

struct lanes {
    double a = 0, b = 0;

    lanes() = default;
    explicit lanes(double both) : a(both), b(both) {}
    lanes(double first, double second) : a(first), b(second) {}

    static lanes load(const double* p) { return {p[0], p[1]}; }
    void store(double* p) const {
        p[0] = a;
        p[1] = b;
    }

    double first() const { return a; }
    double second() const { return b; }
};

inline lanes operator+(lanes x, lanes y) { return {x.a + y.a, x.b + y.b}; }
inline lanes operator-(lanes x, lanes y) { return {x.a - y.a, x.b - y.b}; }
inline lanes operator*(lanes x, lanes y) { return {x.a * y.a, x.b * y.b}; }
inline lanes operator/(lanes x, lanes y) { return {x.a / y.a, x.b / y.b}; }
inline lanes sqrt(lanes x) { return {std::sqrt(x.a), std::sqrt(x.b)}; }

inline double maxOf(double a, double b) { return a < b ? b : a; }
inline double minOf(double a, double b) { return b < a ? b : a; }
inline lanes max(lanes x, lanes y) { return {maxOf(x.a, y.a), maxOf(x.b, y.b)}; }
inline lanes min(lanes x, lanes y) { return {minOf(x.a, y.a), minOf(x.b, y.b)}; }
inline lanes absOf(lanes x) { return {std::fabs(x.a), std::fabs(x.b)}; }
inline unsigned lessMask(lanes x, lanes y) { return (x.a < y.a ? 1u : 0u) | (x.b < y.b ? 2u : 0u); }
inline unsigned equalMask(lanes x, lanes y) { return (x.a == y.a ? 1u : 0u) | (x.b == y.b ? 2u : 0u); }
inline unsigned notAtLeastMask(lanes x, lanes y) { return (!(x.a >= y.a) ? 1u : 0u) | (!(x.b >= y.b) ? 2u : 0u); }

inline double zeroWhereLess(double value, double a, double b) { return a < b ? 0.0 : value; }
inline lanes zeroWhereLess(lanes value, lanes x, lanes y) {
    return {zeroWhereLess(value.a, x.a, y.a), zeroWhereLess(value.b, x.b, y.b)};
}

inline lanes pickWhereLess(lanes x, lanes y, lanes yes, lanes no) {
    return {x.a < y.a ? yes.a : no.a, x.b < y.b ? yes.b : no.b};
}

inline lanes pick(bool c, lanes yes, lanes no) { return c ? yes : no; }

inline wholePair truncWholes(lanes x) { return {static_cast<std::int32_t>(x.a), static_cast<std::int32_t>(x.b)}; }
inline lanes truncated(lanes x) {
    return {static_cast<double>(static_cast<std::int32_t>(x.a)), static_cast<double>(static_cast<std::int32_t>(x.b))};
}

#endif

// A double with the same in both lanes, so that a formula can be written once
// for one double and for two.
inline lanes operator+(lanes a, double b) { return a + lanes(b); }
inline lanes operator+(double a, lanes b) { return lanes(a) + b; }
inline lanes operator-(lanes a, double b) { return a - lanes(b); }
inline lanes operator-(double a, lanes b) { return lanes(a) - b; }
inline lanes operator*(lanes a, double b) { return a * lanes(b); }
inline lanes operator*(double a, lanes b) { return lanes(a) * b; }
inline double absOf(double a) { return std::fabs(a); }

// `yes` if `c`, else `no`, by masking the bits rather than by a branch, for
// a choice that goes either way from one call to the next.
inline double pick(bool c, double yes, double no) {
    const std::uint64_t mask = 0 - static_cast<std::uint64_t>(c);
    return std::bit_cast<double>((std::bit_cast<std::uint64_t>(yes) & mask) |
                                 (std::bit_cast<std::uint64_t>(no) & ~mask));
}

}  // namespace zibber
