#include "look/shading.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/rounding.h"
#include "look/estimates.h"

namespace zibber {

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

// A ball's light goes into 32-bit floats, and nearly every pixel's light lies
// so far from the middle between two floats that estimated powers give the
// same floats as the library's: only where one is too near to tell does the
// pixel's light come from lightAt. The whole powers are estimated by repeated
// multiplication (within 1e-14 of the library), the fractional ones by
// powEstimate (within 1e-12).
constexpr double floatMargin = 1e-10;  // relative

// Two pixels at a time, each lane as one pixel's arithmetic.
lanes toThe9th(lanes t) {
    const lanes t2 = t * t, t4 = t2 * t2;
    return t4 * t4 * t;
}
lanes toThe70th(lanes t) {
    const lanes t2 = t * t, t4 = t2 * t2, t8 = t4 * t4, t16 = t8 * t8, t32 = t16 * t16;
    return t32 * t32 * t4 * t2;
}
lanes toThe90th(lanes t) {
    const lanes t2 = t * t, t4 = t2 * t2, t8 = t4 * t4, t16 = t8 * t8, t32 = t16 * t16;
    return t32 * t32 * t16 * t8 * t2;
}

// The diffuse term of lightAt, with its power estimated; `flatDiffuse` is its
// value where the pixel faces away from the light.
lanes estimatedDiffuse(lanes nx, lanes ny, lanes nz, double flatDiffuse) {
    const lanes none(0.0);
    const lanes lambda = max(none, nx * lightDir[0] + ny * lightDir[1] + nz * lightDir[2]);
    if (lessMask(none, lambda) == 0) return lanes(flatDiffuse);
    return pickWhereLess(none, lambda, powEstimate((lambda + 0.22) * (1 / 1.22), 1.35), lanes(flatDiffuse));
}

// The light of two pixels, as surfaceLight.
struct lightPair {
    lanes shade, spec;
};

// Every term is worked out for every pixel, without the branches of lightAt:
// powers of +0 are +0 (t and u are +0 or more). Where t is at most 0.5, the
// sharp highlight, 0.95 t^70, is below half a unit in the last place of the
// sheen, 0.1 t^9 (their ratio is 9.5 t^61, below 2^-54), so there it changes
// no sum, however its estimate rounds or underflows.
lightPair estimatedLight(lanes nx, lanes ny, lanes nz, lanes o2, lanes bounceRing, lanes floorRing,
                         lanes diffuse) {
    const lanes none(0.0);
    const lanes w = min(max(0.85 * ny + 0.55 * nx + 0.2, none), lanes(1.0));  // clamped to [0, 1]
    const lanes darken = 1 - (0.45 * w + 0.55) * o2;

    const lanes t = max(none, nx * halfDir[0] + ny * halfDir[1] + nz * halfDir[2]);
    const lanes u = max(none, 0.24453287562147788 * nx + 0.298873514648473 * ny + 0.35 * nz);
    const lanes sharp = 0.95 * toThe70th(t);
    const lanes sheen = 0.1 * toThe9th(t);
    const lanes glint = 0.18 * toThe90th(u);
    const lanes bounce = bounceRing * max(none, 0.78 * ny + 0.6 * nx);
    const lanes floorLight = floorRing * max(none, ny);
    return {(0.98 * diffuse + 0.2) * darken, sharp + sheen + glint + bounce + floorLight};
}

}  // namespace

void buildShadingMaps(shadingMaps& maps, std::int64_t n, double r, shadingScratch& scratch) {
    const auto count = static_cast<std::size_t>(n > 0 ? n * n : 0);
    std::vector<float>& shade = maps.shade;
    std::vector<float>& spec = maps.spec;
    std::vector<float>& alphaA = maps.alphaA;
    std::vector<float>& nrm = maps.nrm;
    shade.assign(count, 0.0f);
    spec.assign(count, 0.0f);
    alphaA.assign(count, 0.0f);
    nrm.assign(3 * count, 0.0f);
    if (n <= 0) return;

    // The pixels (i, j), (i, n-1-j), (n-1-i, j) and (n-1-i, n-1-j) lie at
    // the same distance from the centre, with offsets of the same sizes and
    // mirrored signs: everything that depends on the distance alone is worked
    // out once for the four, a row of the upper left quarter at a time. Then
    // each quarter's row goes two pixels at a time in lanes.
    const double half = static_cast<double>(n) / 2;
    const double flatDiffuse = std::pow(0.22 / 1.22, 1.35);
    const std::int64_t halfway = (n + 1) / 2;
    ringRow& ring = scratch.ring;
    std::vector<double>& diffuses = scratch.diffuses;
    for (std::int64_t i = 0; i < halfway; ++i) {
        const double dy = static_cast<double>(i) + 0.5 - half;
        ring.clear();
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
            ring.j.push_back(j);
            ring.across.push_back(dx / r);
            ring.nz.push_back(nz);
            ring.cover.push_back(static_cast<float>(c));
            ring.o2.push_back(0.38 * (o * o));
            ring.bounce.push_back(0.5 * (o * o * o));
        }
        const std::size_t points = ring.size();
        if (points == 0) continue;
        // An odd last point is taken twice in its pair, which writes the same
        // numbers again.
        const auto pairOf = [&](const std::vector<double>& v, std::size_t m) {
            return m + 1 < points ? lanes::load(v.data() + m) : lanes(v[m]);
        };
        ring.floor.resize(points + 1);
        for (std::size_t m = 0; m < points; m += 2) {
            const lanes o = 1 - pairOf(ring.nz, m);
            const lanes none(0.0);
            pickWhereLess(none, o, 0.14 * powEstimate(o, 1.4), none).store(ring.floor.data() + m);
        }
        diffuses.resize(points + 1);

        // Offsets of opposite signs give normals of opposite signs, bit for
        // bit: the lower rows and right columns take the mirrored signs.
        const double down = dy / r;
        const std::int64_t rows[2] = {i, n - 1 - i};
        for (int a = 0; a < 2; ++a) {
            if (a == 1 && rows[1] == rows[0]) break;
            const lanes ny(a == 0 ? down : -down);
            for (int b = 0; b < 2; ++b) {
                // The middle column, where there is one, has no mirror image.
                const std::size_t last = b == 1 && 2 * ring.j[points - 1] == n - 1 ? points - 1 : points;
                const auto acrossAt = [&](std::size_t m) {
                    const lanes across = pairOf(ring.across, m);
                    return b == 0 ? across : -1.0 * across;
                };
                // The powers first, in a loop of their own: each is a long
                // chain of dependent steps, and there the processor works on
                // several pixels' chains at once.
                for (std::size_t m = 0; m < last; m += 2) {
                    estimatedDiffuse(acrossAt(m), ny, pairOf(ring.nz, m), flatDiffuse).store(diffuses.data() + m);
                }
                for (std::size_t m = 0; m < last; m += 2) {
                    const lanes nx = acrossAt(m);
                    const lanes nz = pairOf(ring.nz, m);
                    const lanes diffuse = lanes::load(diffuses.data() + m);
                    const lightPair light = estimatedLight(nx, ny, nz, pairOf(ring.o2, m), pairOf(ring.bounce, m),
                                                           pairOf(ring.floor, m), diffuse);
                    const unsigned sure =
                        sameFloatsWithin(light.shade, light.shade * floatMargin) &
                        (equalMask(light.spec, lanes(0.0)) | sameFloatsWithin(light.spec, light.spec * floatMargin));
                    for (std::size_t e = 0; e < 2 && m + e < last; ++e) {
                        const std::size_t at = m + e;
                        const std::int64_t col = b == 0 ? ring.j[at] : n - 1 - ring.j[at];
                        const double x = e == 0 ? nx.first() : nx.second();
                        const double z = ring.nz[at];
                        surfaceLight l = e == 0 ? surfaceLight{light.shade.first(), light.spec.first()}
                                                : surfaceLight{light.shade.second(), light.spec.second()};
                        if ((sure & (1u << e)) == 0) l = lightAt(x, ny.first(), z);
                        const auto k = static_cast<std::size_t>(rows[a] * n + col);
                        nrm[3 * k] = static_cast<float>(x);
                        nrm[3 * k + 1] = static_cast<float>(ny.first());
                        nrm[3 * k + 2] = static_cast<float>(z);
                        shade[k] = static_cast<float>(l.shade);
                        spec[k] = static_cast<float>(l.spec);
                        alphaA[k] = ring.cover[at];
                    }
                }
            }
        }
    }
}

}  // namespace zibber
