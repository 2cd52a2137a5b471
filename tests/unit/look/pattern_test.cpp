#include <doctest/doctest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/mat3.h"
#include "look/noise.h"
#include "look/pattern.h"

using namespace zibber;

namespace {

const colour col = ballPalette[0];
const colour col2 = ballPalette[3];

std::string show(const colour& c) {
    char text[96];
    std::snprintf(text, sizeof text, "{%a, %a, %a}", c[0], c[1], c[2]);
    return text;
}

colour times(double k, const colour& c) { return {k * c[0], k * c[1], k * c[2]}; }
colour mix(const colour& a, const colour& b, double t) {
    return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}

// A point on a sphere of radius a little over 1, spread evenly (a golden-angle spiral).
vec3 spherePoint(int i, int n) {
    const double y = 1.0 - 2.0 * (i + 0.5) / n;
    const double ring = std::sqrt(1.0 - y * y);
    const double a = 2.399963229728653 * i;
    const double grow = 1.0 + 0.01 * (i % 3);
    return {grow * ring * std::cos(a), grow * y, grow * ring * std::sin(a)};
}

}  // namespace

TEST_CASE("style 0 and every number outside 1 to patternCount - 1 give col unchanged") {
    const colour odd = {1.5, -0.25, 0.0};
    for (std::int64_t style : {std::int64_t{0}, patternCount, std::int64_t{-1}, std::int64_t{1000},
                               std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()}) {
        CAPTURE(style);
        for (vec3 p : {vec3{0, 0, 1}, vec3{0.6, -0.8, 0}, vec3{-0.36, 0.48, -0.8}}) {
            CHECK(patternColor(style, p[0], p[1], p[2], col, col2) == col);
            CHECK(patternColor(style, p[0], p[1], p[2], odd, col2) == odd);
        }
    }
}

TEST_CASE("pattern styles at their boundaries") {
    const colour red = {0.86, 0.11, 0.1};
    const colour cream = {0.98, 0.9, 0.58};
    const colour yellow = {1.0, 0.84, 0.14};
    const colour seam = {0.1, 0.05, 0.03};
    const colour leather = {0.95, 0.45, 0.1};
    const colour night = {0.04, 0.03, 0.11};
    struct row {
        std::int64_t style;
        vec3 p;
        colour want;
    };
    for (const row& c : {
             // Beach ball: the divisor is pi/3 rounded to the nearest double, so
             // -x lands in segment 5 (white) and +x in segment 2 (col2).
             row{1, {-1, 0, 0}, patWhite},
             // The point (-1, 0) has one angle, pi, whatever the sign of its zero.
             row{1, {-1, -0.0, 0}, patWhite},
             row{1, {-0.8, -0.0, 0.6}, patWhite},
             row{1, {1, 0, 0}, col2},
             row{1, {0, 0, 0.93}, col2},
             row{1, {0, 0, -0.94}, patWhite},
             row{1, {-0.8, -0.3, 0}, col},
             row{1, {-0.2, 0.9, 0}, col},
             row{1, {0.8, 0.3, 0}, patWhite},
             // Stripes: floor(2.5) = 2 is even, floor(1.25) = 1 odd.
             row{2, {0, 0.3, 0.9}, col},
             row{2, {-0.5, 0.3, 0.8}, col2},
             // Dots: on a vertex, in the ring round it, away from both.
             row{3, icoDirs[4], col2},
             row{3, {0, -0.17364817766693033, -0.984807753012208}, patWhite},
             row{3, {0, 0, 1}, col},
             // Solid checks: floors 0 + 0 + (-1) = -1 is odd.
             row{4, {0.1, 0.1, -0.1}, col2},
             row{4, {0.1, 0.1, 0.1}, col},
             row{5, {0, 0.3, 1}, col2},
             row{5, {0, 0.4, 1}, col},
             row{6, {0, 0, 0}, {0, 1, 1}},
             // Target rings: b = 0 at +z, 8 at -z, 4 on the equator, 5 and 1 between.
             row{7, {0, 0, 1}, col2},
             row{7, {0, 0, -1}, col},
             row{7, {1, 0, 0}, col},
             row{7, {0, 0, -0.518}, col2},
             row{7, {0, 0, 0.8}, patWhite},
             // Eye: d = 0 pupil, d = 0.25 exactly is already eyeball, 0.2025 rim, 0.16 iris.
             row{8, {0.3, 0, 0.954}, patInk},
             row{8, {0.3, 0.5, 0.954}, patWhite},
             row{8, {0.3, 0.45, 0.954}, times(0.55, col)},
             row{8, {0.3, 0.4, 0.954}, col},
             row{11, {0, -1, 0}, col},
             row{11, {0, 1, 0}, col2},
             row{11, {0, 2, 0}, col2},
             row{12, {0, 0, 1}, red},
             row{12, {0, -0.2, 0.98}, cream},
             // Mirror tiles: a grid plane is a gap; a tile centre never is.
             row{13, {0.2, 0.3, 0.5}, {0.12, 0.12, 0.17}},
             row{13, {0.1, 0.3, 0.5}, times(0.6 * latticeUnit(0, 1, 2) + 0.55, mix(col, patWhite, 0.7))},
             // Band with caps: 0.62 is still band, 0.93 not yet cap.
             row{14, {0, 0, 0.62}, col},
             row{14, {0, 0, -0.93}, patWhite},
             row{14, {0, 0, 0.95}, patInk},
             // Smiley: both eyes, the eye cut off at z = 0.45, the mouth, the nose.
             row{17, {0.32, -0.28, 0.9}, patInk},
             row{17, {-0.32, -0.28, 0.9}, patInk},
             row{17, {0.32, -0.28, 0.45}, yellow},
             row{17, {0, 0.45, 0.85}, patInk},
             row{17, {0, 0, 1}, yellow},
             row{18, {0, 0.9, 0.4}, patWhite},
             row{18, {0, -0.89, 0.45}, patWhite},
             // Basketball: ||z| - 0.62| = 0 on either side is a seam.
             row{19, {0.5, 0.5, 0.62}, seam},
             row{19, {0.5, 0.5, -0.62}, seam},
             row{19, {0.03, 0.6, 0.8}, seam},
             row{19, {0.6, 0.5, 0.3}, leather},
             // Neon grid: u = 2.96 is within 0.07 of 3, u = 3.5 is 0.5 from both 3 and 4
             // (v = 4.5 in both, off the latitude lines).
             row{27, {-0.9177546256839813, 0.19509032201612825, -0.39714789063478045},
                 times(1.8, mix(col, patWhite, 0.35))},
             row{27, {-0.9807852804032304, 0.19509032201612825, -0.1950903220161282}, night},
             row{27, {-0.9340487290799185, 0.19509032201612825, -0.35714558894684517}, night},
             // Heat map: t below 0 and above 1 take the end stops.
             row{33, {-0.542, -0.703, 0.46}, {0.05, 0.1, 0.6}},
             row{33, {0.115, 0.827, 0.55}, {0.9, 0.1, 0.08}},
             // Puzzle cube: ties go to x before y before z; U = 3 and U = 0 are the
             // face's edges, not gaps; V = 2.02 is.
             row{37, {0.5, 0.5, 0.2}, {0.85, 0.12, 0.1}},
             row{37, {0.5, -0.5, 0.2}, {0.85, 0.12, 0.1}},
             row{37, {-0.5, 0.5, 0.2}, {1, 0.5, 0.05}},
             row{37, {0.577, 0.33, 0.2}, patInk},
             row{37, {0.1, -0.5, 0.5}, {1, 0.85, 0.05}},
             row{37, {0.1, 0.2, -0.9}, {0.1, 0.3, 0.85}},
             row{37, {0, 0, 1}, {0.1, 0.65, 0.25}},
         }) {
        CAPTURE(c.style);
        CAPTURE(c.p[0]);
        CAPTURE(c.p[1]);
        CAPTURE(c.p[2]);
        const colour got = patternColor(c.style, c.p[0], c.p[1], c.p[2], col, col2);
        INFO("got ", show(got), " want ", show(c.want));
        CHECK(got == c.want);
    }
}

TEST_CASE("pattern styles give these exact colours at sample points") {
    // Worked out independently from the style formulas, in the documented
    // order of operations; they pin every rounding of the continuous styles.
    // Squares and cubes are products, not calls to pow: the lit rain points
    // below are ones where pow(f, 3) and f*f*f differ in the last bit. The
    // trigonometric functions of the Linux and Windows C libraries can differ
    // in the last bit; these points are ones where both agree.
    const vec3 a = {0.36, -0.48, 0.8};
    const vec3 b = {-0.64, 0.6, -0.48};
    const vec3 c = {0.0, 0.28, -0.96};
    struct row {
        std::int64_t style;
        vec3 p;
        colour want;
    };
    for (const row& r : {
             row{6, a, {0x0.0p+0, 0x1.fbe76c8b43920p-4, 0x1.0000000000000p+0}},
             row{6, b, {0x1.2f1a9fbe76c90p-2, 0x1.0000000000000p+0, 0x0.0p+0}},
             row{6, c, {0x0.0p+0, 0x1.0000000000000p+0, 0x1.851eb851eb858p-1}},
             row{9, a, {0x1.97a6c76e813f2p-2, 0x1.5560280036ca1p-1, 0x1.8edb8e0e4b302p-2}},
             row{9, b, {0x1.0c60492011ffap-1, 0x1.24037891f1082p-1, 0x1.74472f97d6db7p-2}},
             row{9, c, {0x1.0d3c818a8cc10p-2, 0x1.8a4c8e048cbe1p-1, 0x1.ab5ad8ae2ab38p-2}},
             row{10, a, {0x1.40d449db4baa8p-2, 0x1.76928530f873dp-1, 0x1.a0bb98d9c7291p-2}},
             row{10, b, {0x1.d29f6534ae9d7p-1, 0x1.18d399045bf1cp-2, 0x1.22a5ab8f5a220p-2}},
             row{10, c, {0x1.a04c263106d86p-2, 0x1.5211de1f3ff16p-1, 0x1.8d13dc6dc6455p-2}},
             row{11, a, {0x1.81a36e2eb1c44p-1, 0x1.94af4f0d844d0p-2, 0x1.43fe5c91d14e4p-2}},
             row{11, b, {0x1.8b4395810624ep-2, 0x1.5a1cac083126fp-1, 0x1.916872b020c4ap-2}},
             row{11, c, {0x1.faacd9e83e426p-2, 0x1.2f837b4a2339cp-1, 0x1.7a786c226809dp-2}},
             row{20, a, {0x1.ea7ef9db22d0ep-1, 0x1.8395810624dd3p-1, 0x1.86a7ef9db22d1p-1}},
             row{20, b, {0x1.ea7ef9db22d0ep-1, 0x1.8395810624dd3p-1, 0x1.86a7ef9db22d1p-1}},
             row{20, c, {0x1.d36161cde1267p-1, 0x1.79665a4eabbc8p-1, 0x1.774f73029c187p-1}},
             row{21, a, {0x1.98b3d62479fb8p-1, 0x1.d602031059147p-1, 0x1.6fd50d873a959p-3}},
             row{21, b, {0x1.7e9e22752cb2ap-1, 0x1.b802a7a059cd7p-1, 0x1.585b1f030ea0cp-3}},
             row{21, c, {0x1.7ed060180e2c9p-1, 0x1.b83c6e82104cep-1, 0x1.5888567c0cc1bp-3}},
             row{24, a, {0x1.71758e219652bp-1, 0x1.0cb295e9e1b08p-1, 0x1.930be0ded288cp-3}},
             row{26, a, {0x1.3f54c4737cc56p-1, 0x1.6e5b4fa2fdb78p-2, 0x1.c5cd4aec033e0p-4}},
             row{26, c, {0x1.619205690fa68p-1, 0x1.a1b731135a092p-2, 0x1.003fb891a416dp-3}},
             row{27, c, {0x1.b2fec56d5cfabp+0, 0x1.d4a2339c0ebedp-1, 0x1.e09d495182a99p-1}},
             row{28, c, {0x1.306af89c1f859p-1, 0x1.fd3c36113404fp-1, 0x1.6594af4f0d844p-3}},
             row{29, a, {0x1.47b43a79e797cp-1, 0x1.72f4ac2145dd5p-1, 0x1.d48b9fa3a3a66p-2}},
             row{29, b, {0x1.108c5127aa16dp-2, 0x1.69dd2cc4b2d6ap-3, 0x1.795451aaa8815p-3}},
             row{29, c, {0x1.3b7d41bcf1285p-1, 0x1.7c4be2cfe4329p-1, 0x1.d993333cbdd46p-2}},
             row{30, b, {0x1.d2a2f63e7a580p-1, 0x1.d2a2f63e7a580p-1, 0x1.c903e3f892368p-1}},
             row{31, a, {0x1.5c3b3d2418defp-2, 0x1.70bf421c8bb4cp-3, 0x1.47c97f8d2f8bdp-4}},
             row{31, b, {0x1.69847b5e6ba86p-2, 0x1.84ad1f7407e30p-3, 0x1.5bb75ce4abba1p-4}},
             row{31, c, {0x1.268937edb396bp-1, 0x1.6d010717c0954p-2, 0x1.588625d01280dp-3}},
             row{33, a, {0x1.95f5f3f408d1ap-5, 0x1.8cafaf9fa0469p-1, 0x1.34cacbaba28abp-1}},
             row{33, b, {0x1.4346f7c06eebcp-1, 0x1.beb3917e504a1p-1, 0x1.467e28886e8ddp-3}},
             row{33, c, {0x1.454ceb865ac9ap-1, 0x1.befa32bc36457p-1, 0x1.451d0252f0a51p-3}},
             row{34, a, {0x1.1ea7db8434895p-2, 0x1.13f9aa3e41ab8p-1, 0x1.e76f87c31525dp-1}},
             row{34, b, {0x1.380070301a7fep-2, 0x1.1c063a5240520p-1, 0x1.e84abd3797ba4p-1}},
             row{34, c, {0x1.0df9d03a37bc4p-1, 0x1.6469f16edec39p-1, 0x1.effe32bd5c540p-1}},
             row{13, {0.1, 0.3, 0.5}, {0x1.eeed5c71a972dp-1, 0x1.8715e1a1f6ee7p-1, 0x1.8a2f6b07afd7ap-1}},
             row{22, {-0.119, -0.978, 0.169}, {0x1.560373f6c25b0p+0, 0x1.933bec5f3926ap-1, 0x1.fa4c4508478e8p-3}},
             row{29, {0.281, -0.241, 0.929}, {0x1.d3c0d5cd1f877p+0, 0x1.d3c0d5cd1f877p+0, 0x1.d3c0d5cd1f877p+0}},
             row{30, {-0.095, -0.959, -0.267}, {0x1.288963974319ap-1, 0x1.288963974319ap-1, 0x1.226c2a1d61630p-1}},
             row{32, {-0.903, -0.352, 0.245}, {0x1.cccfbffdf57a3p-1, 0x1.f19b4265407b2p-1, 0x1.b668fb3169fe2p-1}},
             row{32, {-0.331, 0.274, -0.903}, {0x1.b1d5d35f7d8b2p-1, 0x1.e26ead4c1d04bp-1, 0x1.9ece4c26c10cep-1}},
             row{32, {-0.563, 0.507, 0.653}, {0x1.7e77245d4effep-3, 0x1.242f278385827p-1, 0x1.db750c9e71eccp-3}},
         }) {
        CAPTURE(r.style);
        CAPTURE(r.p[0]);
        CAPTURE(r.p[1]);
        CAPTURE(r.p[2]);
        const colour got = patternColor(r.style, r.p[0], r.p[1], r.p[2], col, col2);
        INFO("got ", show(got), " want ", show(r.want));
        CHECK(got == r.want);
    }
}

TEST_CASE("only the styles that use the ball's colours change with them") {
    const std::array<bool, patternCount> usesColours = {
        true,  true,  true,  true,  true,  true,  false, true,  true,  true,   // 0-9
        true,  true,  false, true,  true,  true,  true,  false, false, false,  // 10-19
        true,  false, false, false, false, false, false, true,  false, true,   // 20-29
        false, false, false, false, false, false, true,  false,                // 30-37
    };
    const colour other = ballPalette[4];
    const colour other2 = ballPalette[6];
    for (std::int64_t style = 0; style < patternCount; ++style) {
        CAPTURE(style);
        int differ = 0;
        for (int i = 0; i < 4000; ++i) {
            const vec3 p = spherePoint(i, 4000);
            const colour first = patternColor(style, p[0], p[1], p[2], col, col2);
            if (first != patternColor(style, p[0], p[1], p[2], other, other2)) ++differ;
        }
        if (usesColours[static_cast<std::size_t>(style)]) {
            CHECK(differ > 0);
        } else {
            CHECK(differ == 0);
        }
    }
}

TEST_CASE("pattern colours stay in 0..1, and only the glowing styles go beyond, up to 1.9") {
    for (std::int64_t style = 0; style < patternCount; ++style) {
        CAPTURE(style);
        const bool glows = style == 13 || style == 22 || style == 27 || style == 29;
        double lo = 1.0, hi = 0.0;
        for (int i = 0; i < 6000; ++i) {
            const vec3 p = spherePoint(i, 6000);
            for (std::size_t pair = 0; pair < ballPalette.size(); pair += 3) {
                const colour c = patternColor(style, p[0], p[1], p[2], ballPalette[pair], ballPalette[(pair + 3) % 8]);
                for (double v : c) {
                    lo = std::min(lo, v);
                    hi = std::max(hi, v);
                }
            }
        }
        CHECK(lo >= 0.0);
        if (glows) {
            CHECK(hi > 1.0);
            CHECK(hi <= 1.9);
        } else {
            CHECK(hi <= 1.0);
        }
    }
}

TEST_CASE("a style's run gives patternColor's colours, point after point along the rows of a ball") {
    // The points a ball's rows ask about: the normals of its pixels (rounded to
    // floats, the rim ring a little longer than 1), turned into the ball's own
    // coordinates. Runs share cells, lines and decisions between neighbours;
    // every colour must still be the point's own, or within the estimate's
    // error where the run says it estimated. A small ball takes long steps.
    std::vector<double> xs, ys, zs;
    std::vector<colour> out;
    for (std::int64_t style = 1; style < patternCount; ++style) {
        CAPTURE(style);
        const bool mayEstimate = patternEstimates(style);
        std::int64_t wrong = 0, estimated = 0;
        double worst = 0;
        for (const double r : {40.0, 12.0}) {
            const auto side = static_cast<std::size_t>(2 * r + 12);
            const double half = static_cast<double>(side) / 2;
            xs.resize(side);
            ys.resize(side);
            zs.resize(side);
            out.resize(side);
            const std::unique_ptr<bool[]> flags = std::make_unique<bool[]>(side);
            for (int turn = 0; turn < 4; ++turn) {
                const mat3 m = rotAxis(std::cos(1.1 * turn + 0.4), 0.7 - turn, std::sin(0.9 * turn) + 0.3, 1.3 + turn);
                patternMemo memo;
                const auto blocks = std::make_unique<cellularBlockCache>();
                memo.blocks = blocks.get();
                for (std::size_t i = 0; i < side; ++i) {
                    std::size_t n = 0;
                    const double dy = static_cast<double>(i) + 0.5 - half;
                    for (std::size_t j = 0; j < side; ++j) {
                        const double dx = static_cast<double>(j) + 0.5 - half;
                        const double d = std::sqrt(dx * dx + dy * dy);
                        if (r - d + 0.5 <= 0) continue;
                        const double q = std::min(d / r, 1.0);
                        const double nx = static_cast<float>(dx / r), ny = static_cast<float>(dy / r),
                                     nz = static_cast<float>(std::sqrt(std::max(0.0, 1 - q * q)));
                        xs[n] = m[0] * nx + m[3] * ny + m[6] * nz;
                        ys[n] = m[1] * nx + m[4] * ny + m[7] * nz;
                        zs[n] = m[2] * nx + m[5] * ny + m[8] * nz;
                        ++n;
                    }
                    if (n == 0) continue;
                    std::fill(flags.get(), flags.get() + side, false);
                    patternRunFor(style)(memo, xs.data(), ys.data(), zs.data(), n, col, col2, out.data(), flags.get());
                    for (std::size_t k = 0; k < n; ++k) {
                        const colour want = patternColor(style, xs[k], ys[k], zs[k], col, col2);
                        if (flags[k]) {
                            ++estimated;
                            for (std::size_t c = 0; c < 3; ++c) worst = std::max(worst, std::fabs(out[k][c] - want[c]));
                        } else {
                            wrong += out[k] != want;
                        }
                    }
                }
            }
        }
        CHECK(wrong == 0);
        CHECK(worst <= colourEstimateError);
        if (!mayEstimate) CHECK(estimated == 0);
    }
}
