// Two 64-bit floats worked on at once, for arithmetic that is the same for
// two independent things (two balls' matrices, two pixels' noise). Each lane
// gets exactly what the operation on one double gives: the processor's vector
// instructions round every lane as its scalar ones do, and sqrt is correctly
// rounded either way. Where there are no such instructions, or a build asks
// for none, it is two doubles.
#pragma once

// A build may ask for the plain forms (ZIBBER_NO_LANES), so that they are
// compiled and tested too.
#if !defined(ZIBBER_NO_LANES) && (defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64))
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
// |a| in each lane: the sign bit cleared, as std::fabs does. (Kept by a mask
// of every other bit, which the instruction can take from memory, rather than
// cleared by the sign's, which it would first copy.)
inline lanes absOf(lanes a) {
    return lanes(_mm_and_pd(a.v, _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF))));
}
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

// The first lanes of a and b, and their second lanes.
inline lanes unpackLow(lanes a, lanes b) { return lanes(_mm_unpacklo_pd(a.v, b.v)); }
inline lanes unpackHigh(lanes a, lanes b) { return lanes(_mm_unpackhi_pd(a.v, b.v)); }
// a's second lane, then b's first: what comes before each lane of b in the
// sequence a, b.
inline lanes pairBefore(lanes a, lanes b) { return lanes(_mm_shuffle_pd(a.v, b.v, 1)); }

// A yes or no for each lane, from comparing lanes; a NaN compares as the
// instructions say (false, but for the negated forms).
struct laneMask {
    __m128d v;
};
inline laneMask lessThan(lanes a, lanes b) { return {_mm_cmplt_pd(a.v, b.v)}; }
inline laneMask atMost(lanes a, lanes b) { return {_mm_cmple_pd(a.v, b.v)}; }
inline laneMask notLessThan(lanes a, lanes b) { return {_mm_cmpnlt_pd(a.v, b.v)}; }
inline laneMask equalTo(lanes a, lanes b) { return {_mm_cmpeq_pd(a.v, b.v)}; }
inline laneMask notEqualTo(lanes a, lanes b) { return {_mm_cmpneq_pd(a.v, b.v)}; }
inline laneMask noLane() { return {_mm_setzero_pd()}; }
inline laneMask operator|(laneMask a, laneMask b) { return {_mm_or_pd(a.v, b.v)}; }
inline laneMask operator&(laneMask a, laneMask b) { return {_mm_and_pd(a.v, b.v)}; }
// Bit k set where lane k is.
inline unsigned bitsOf(laneMask m) { return static_cast<unsigned>(_mm_movemask_pd(m.v)); }
// value where the mask is set, +0 elsewhere.
inline lanes keepWhere(laneMask m, lanes value) { return lanes(_mm_and_pd(m.v, value.v)); }

// Which of eight pairs of lanes first equals `target`, lane by lane: the
// comparisons' masks packed to bytes, pair c's lane 0 at bit 4c, its lane 1
// at bit 4c + 2. The last pair where none does.
inline void firstEqualOfEight(const lanes (&v)[8], lanes target, int& first, int& second) {
    __m128i at[4];
    for (int c = 0; c < 4; ++c) {
        at[c] = _mm_packs_epi32(_mm_castpd_si128(_mm_cmpeq_pd(v[2 * c].v, target.v)),
                                _mm_castpd_si128(_mm_cmpeq_pd(v[2 * c + 1].v, target.v)));
    }
    const auto mask = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(at[0], at[1]))) |
                      static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(at[2], at[3]))) << 16;
    first = std::countr_zero((mask & 0x11111111u) | 1u << 28) / 4;
    second = std::countr_zero((mask & 0x44444444u) | 1u << 30) / 4;
}

// Four 32-bit unsigned integers worked on at once, for hashes: sums and
// products wrap modulo 2^32 as unsigned arithmetic does.
struct wholeQuad {
    __m128i v;

    wholeQuad() = default;
    explicit wholeQuad(std::uint32_t all) : v(_mm_set1_epi32(static_cast<std::int32_t>(all))) {}
    wholeQuad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d)
        : v(_mm_setr_epi32(static_cast<std::int32_t>(a), static_cast<std::int32_t>(b), static_cast<std::int32_t>(c),
                           static_cast<std::int32_t>(d))) {}
    explicit wholeQuad(__m128i raw) : v(raw) {}

    static wholeQuad load(const std::uint32_t* p) {
        return wholeQuad(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    }
    // Lane k.
    template <int k>
    std::uint32_t at() const {
        if constexpr (k == 0) {
            return static_cast<std::uint32_t>(_mm_cvtsi128_si32(v));
        } else {
            return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(v, _MM_SHUFFLE(k, k, k, k))));
        }
    }
    // Lane k in every lane.
    template <int k>
    wholeQuad spread() const {
        return wholeQuad(_mm_shuffle_epi32(v, _MM_SHUFFLE(k, k, k, k)));
    }
};

inline wholeQuad operator+(wholeQuad a, wholeQuad b) { return wholeQuad(_mm_add_epi32(a.v, b.v)); }
inline wholeQuad operator^(wholeQuad a, wholeQuad b) { return wholeQuad(_mm_xor_si128(a.v, b.v)); }
inline wholeQuad operator&(wholeQuad a, wholeQuad b) { return wholeQuad(_mm_and_si128(a.v, b.v)); }
template <int bits>
wholeQuad shiftedRight(wholeQuad a) {
    return wholeQuad(_mm_srli_epi32(a.v, bits));
}
// Each lane times m.
inline wholeQuad times(wholeQuad a, std::uint32_t m) {
    const __m128i factor = _mm_set1_epi32(static_cast<std::int32_t>(m));
    const __m128i even = _mm_mul_epu32(a.v, factor);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a.v, 32), factor);
    return wholeQuad(_mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                                        _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0))));
}
// Lanes 0 and 2 times m, in lanes 0 and 2, for sums that only those lanes
// are read of; lanes 1 and 3 take the products' high halves. One step
// where times takes several.
inline wholeQuad evenTimes(wholeQuad a, std::uint32_t m) {
    return wholeQuad(_mm_mul_epu32(a.v, _mm_set1_epi32(static_cast<std::int32_t>(m))));
}
// Lanes k and k + 1 (k 0 or 2), as signed 32-bit integers, to doubles.
template <int k>
lanes wholesToLanes(wholeQuad a) {
    if constexpr (k == 0) {
        return lanes(_mm_cvtepi32_pd(a.v));
    } else {
        return lanes(_mm_cvtepi32_pd(_mm_shuffle_epi32(a.v, _MM_SHUFFLE(3, 2, 3, 2))));
    }
}

// Each lane's floor, into `floors`, and as a 32-bit integer in lanes 0 and 2
// (lanes 1 and 3 the same), for values below 2^31 in magnitude: truncated,
// and one less where that came out above the value.
inline wholeQuad floorsOf(lanes v, lanes& floors) {
    const __m128i t = _mm_cvttpd_epi32(v.v);
    const __m128d chopped = _mm_cvtepi32_pd(t);
    const __m128d below = _mm_cmpgt_pd(chopped, v.v);
    floors = lanes(_mm_sub_pd(chopped, _mm_and_pd(below, _mm_set1_pd(1.0))));
    // Where below, the mask's halves are -1 as integers.
    return wholeQuad(_mm_add_epi32(_mm_shuffle_epi32(t, _MM_SHUFFLE(1, 1, 0, 0)), _mm_castpd_si128(below)));
}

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

inline lanes unpackLow(lanes x, lanes y) { return {x.a, y.a}; }
inline lanes unpackHigh(lanes x, lanes y) { return {x.b, y.b}; }
inline lanes pairBefore(lanes x, lanes y) { return {x.b, y.a}; }

struct laneMask {
    bool a = false, b = false;
};
inline laneMask lessThan(lanes x, lanes y) { return {x.a < y.a, x.b < y.b}; }
inline laneMask atMost(lanes x, lanes y) { return {x.a <= y.a, x.b <= y.b}; }
inline laneMask notLessThan(lanes x, lanes y) { return {!(x.a < y.a), !(x.b < y.b)}; }
inline laneMask equalTo(lanes x, lanes y) { return {x.a == y.a, x.b == y.b}; }
inline laneMask notEqualTo(lanes x, lanes y) { return {x.a != y.a, x.b != y.b}; }
inline laneMask noLane() { return {}; }
inline laneMask operator|(laneMask x, laneMask y) { return {x.a || y.a, x.b || y.b}; }
inline laneMask operator&(laneMask x, laneMask y) { return {x.a && y.a, x.b && y.b}; }
inline unsigned bitsOf(laneMask m) { return (m.a ? 1u : 0u) | (m.b ? 2u : 0u); }
inline lanes keepWhere(laneMask m, lanes value) { return {m.a ? value.a : 0.0, m.b ? value.b : 0.0}; }

inline void firstEqualOfEight(const lanes (&v)[8], lanes target, int& first, int& second) {
    first = second = 7;
    for (int c = 7; c >= 0; --c) {
        if (v[c].a == target.a) first = c;
        if (v[c].b == target.b) second = c;
    }
}

struct wholeQuad {
    std::uint32_t v[4] = {};

    wholeQuad() = default;
    explicit wholeQuad(std::uint32_t all) : v{all, all, all, all} {}
    wholeQuad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) : v{a, b, c, d} {}

    static wholeQuad load(const std::uint32_t* p) { return {p[0], p[1], p[2], p[3]}; }
    template <int k>
    std::uint32_t at() const {
        return v[k];
    }
    template <int k>
    wholeQuad spread() const {
        return wholeQuad(v[k]);
    }
};

inline wholeQuad operator+(wholeQuad x, wholeQuad y) {
    return {x.v[0] + y.v[0], x.v[1] + y.v[1], x.v[2] + y.v[2], x.v[3] + y.v[3]};
}
inline wholeQuad operator^(wholeQuad x, wholeQuad y) {
    return {x.v[0] ^ y.v[0], x.v[1] ^ y.v[1], x.v[2] ^ y.v[2], x.v[3] ^ y.v[3]};
}
inline wholeQuad operator&(wholeQuad x, wholeQuad y) {
    return {x.v[0] & y.v[0], x.v[1] & y.v[1], x.v[2] & y.v[2], x.v[3] & y.v[3]};
}
template <int bits>
wholeQuad shiftedRight(wholeQuad x) {
    return {x.v[0] >> bits, x.v[1] >> bits, x.v[2] >> bits, x.v[3] >> bits};
}
inline wholeQuad times(wholeQuad x, std::uint32_t m) { return {x.v[0] * m, x.v[1] * m, x.v[2] * m, x.v[3] * m}; }
inline wholeQuad evenTimes(wholeQuad x, std::uint32_t m) {
    const std::uint64_t even = std::uint64_t{x.v[0]} * m, odd = std::uint64_t{x.v[2]} * m;
    return {static_cast<std::uint32_t>(even), static_cast<std::uint32_t>(even >> 32), static_cast<std::uint32_t>(odd),
            static_cast<std::uint32_t>(odd >> 32)};
}
template <int k>
lanes wholesToLanes(wholeQuad x) {
    return {static_cast<double>(static_cast<std::int32_t>(x.v[k])),
            static_cast<double>(static_cast<std::int32_t>(x.v[k + 1]))};
}

inline wholeQuad floorsOf(lanes x, lanes& floors) {
    const wholePair t = truncWholes(x);
    const double ca = static_cast<double>(t.first), cb = static_cast<double>(t.second);
    const bool belowA = ca > x.a, belowB = cb > x.b;
    floors = {belowA ? ca - 1.0 : ca, belowB ? cb - 1.0 : cb};
    const std::uint32_t fa = static_cast<std::uint32_t>(t.first) - (belowA ? 1u : 0u);
    const std::uint32_t fb = static_cast<std::uint32_t>(t.second) - (belowB ? 1u : 0u);
    return {fa, fa, fb, fb};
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
