// Pixel surfaces and their presentation as layered windows, and the shading
// maps that fix everything about a ball's look except its orientation.
//
// Every pixel buffer is a list of 32-bit words 0xAARRGGBB, premultiplied by
// alpha, rows top-down with no gap. The ball's own surface (initSurface,
// freeSurface, setRadius) is defined in surface.cpp as members of `ball`.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/win32_api.h"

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

// A memory device context with a 32-bit top-down DIB section selected into
// it. `px` is the section's own memory; it lives as long as `bmp`.
struct dibSection {
    handle dc = 0;
    handle bmp = 0;
    std::span<std::uint32_t> px;
};

// Makes a w by h section. The pixels are left as the system hands them over.
// When the platform refuses, nothing is kept and every member is empty.
dibSection newDIB(std::int64_t w, std::int64_t h);

// Shows the w by h pixels at the top-left of `source` as the window's whole
// content; with a destination the window also moves there in the same call.
void presentLayered(handle hwnd, handle source, std::int64_t w, std::int64_t h,
                    std::optional<point> destination = std::nullopt);

}  // namespace zibber
