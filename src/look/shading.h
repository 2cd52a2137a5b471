// The light on a ball, and the shading maps that fix everything about a
// ball's look except its orientation.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zibber {

// The key light, from the upper left in front of the screen, and the
// half-way vector between it and the viewer. Screen orientation: x right,
// y down, z toward the viewer.
inline constexpr std::array<double, 3> lightDir = {-0.45112923640537694, -0.5513801778287941,
                                                   0.7017565899639197};
inline constexpr std::array<double, 3> halfDir = {-0.24453287562147788, -0.298873514648473,
                                                  0.9224306450795962};

// The light on a point of a ball whose surface normal is (nx, ny, nz), in
// screen orientation: `shade` multiplies the colour (diffuse and ambient, rim
// darkening), `spec` is added to it (highlights and rim light). The rim
// darkening and lights use o = 1 - nz, 0 at the disc's centre, 1 at its rim.
struct surfaceLight {
    double shade;
    double spec;
};
surfaceLight lightAt(double nx, double ny, double nz);

// One entry per pixel of a ball's n by n square, rows top-down: the light's
// factor and addend, the disc's coverage, and the unit normal (x, y, z per
// pixel) in screen orientation.
struct shadingMaps {
    std::vector<float> shade;
    std::vector<float> spec;
    std::vector<float> alphaA;
    std::vector<float> nrm;
};

// The covered pixels of a row of the upper left quarter, one array per
// field, with what their mirror images in the other quarters share: they lie
// at the same distance from the centre.
struct ringRow {
    std::vector<std::int64_t> j;
    std::vector<double> across;  // the normal's x, the mirror images' up to its sign
    std::vector<double> nz;
    std::vector<float> cover;
    // The light's terms of o = 1 - nz:
    std::vector<double> o2;      // 0.38 o^2, for the rim darkening
    std::vector<double> bounce;  // 0.5 o^3
    std::vector<double> floor;   // 0.14 o^1.4, or 0 where o is 0; one to spare for an odd pair

    void clear() {
        for (auto* v : {&across, &nz, &o2, &bounce, &floor}) v->clear();
        j.clear();
        cover.clear();
    }
    std::size_t size() const { return j.size(); }
};

// What building maps works in, kept from one build to the next so that a
// build allocates nothing once the largest ball has been made.
struct shadingScratch {
    ringRow ring;
    std::vector<double> diffuses;
};

// Fills the maps of an n by n square holding a disc of radius r about its
// centre; outside the disc every map holds 0. A side of 0 or less leaves the
// maps empty.
void buildShadingMaps(shadingMaps& maps, std::int64_t n, double r, shadingScratch& scratch);

}  // namespace zibber
