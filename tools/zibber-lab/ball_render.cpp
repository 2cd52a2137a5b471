/*
 * Draws a single ball with the toy's own drawing code in a private world and returns its pixels,
 * and builds the rotation that shows a ball from a chosen angle.
 */
#include "ball_render.h"

#include <cmath>

#include "lab.h"
#include "lab_world.h"

namespace zibber::lab {

ballPixels renderBall(const ballLook& look) {
    labWorld lab;
    world& w = lab.w;
    w.dpiScale = look.dpiScale;
    w.ditherOn = look.dither;

    ball b;
    b.r = look.radius;
    b.size = ballSizeFor(look.radius, look.dpiScale);
    b.col = look.col;
    b.col2 = look.col2;
    b.style = look.style;
    b.rot = look.rot;
    b.initSurface();
    ballPixels out;
    out.size = b.size;
    if (b.px.size() == static_cast<std::size_t>(b.size * b.size)) {
        b.draw();
        out.px.assign(b.px.begin(), b.px.end());
    }
    // Comes after the pixels are copied and before the throw, so the surface is released whether
    // or not drawing was possible.
    b.freeSurface();
    if (out.px.empty()) throw usageError{"cannot make a surface of " + std::to_string(out.size) + " pixels square"};
    return out;
}

mat3 showingRot(double pitch, double yaw) {
    // Tipping the top toward the viewer turns the ball's -y axis toward +z:
    // a rotation about the screen x axis by -pitch.
    const double cp = std::cos(pitch), sp = std::sin(pitch);
    const double cy = std::cos(yaw), sy = std::sin(yaw);
    const mat3 tip{{1, 0, 0, 0, cp, sp, 0, -sp, cp}};
    const mat3 turn{{cy, 0, sy, 0, 1, 0, -sy, 0, cy}};
    mat3 r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            double s = 0;
            // turn * tip tips first and turns second: with pitch and yaw both at 90 degrees, -y
            // goes to +z and then to +x.
            for (int k = 0; k < 3; ++k) s += turn[3 * i + k] * tip[3 * k + j];
            r[3 * i + j] = s;
        }
    }
    return r;
}

}  // namespace zibber::lab
