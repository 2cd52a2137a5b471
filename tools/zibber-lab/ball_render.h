// One ball rendered off screen exactly as the toy draws it: its surface made
// and drawn against the in-memory stand-in of the platform.
#pragma once

#include <cstdint>
#include <vector>

#include "core/colour.h"
#include "core/mat3.h"

namespace zibber::lab {

struct ballLook {
    double radius = 46.5;
    double dpiScale = 1;
    std::int64_t style = 0;
    colour col = ballPalette[0];
    colour col2 = ballPalette[3];
    mat3 rot;
    bool dither = true;
};

struct ballPixels {
    std::int64_t size = 0;            // the square surface's side
    std::vector<std::uint32_t> px;    // premultiplied 0xAARRGGBB, rows top-down
};

// Sized by the toy's sizing rule, surface made, drawn once.
ballPixels renderBall(const ballLook& look);

// An orientation for showing a ball: turned by `yaw` about the screen's
// vertical axis after its top has been tipped toward the viewer by `pitch`
// (radians).
mat3 showingRot(double pitch, double yaw);

}  // namespace zibber::lab
