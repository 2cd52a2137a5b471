// The motion of one ball through one frame (`ball::integrate`, defined in
// motion.cpp), of all the balls of a frame, and the launch velocity of new
// balls.
#pragma once

#include "world/world.h"

namespace zibber {

struct velocity {
    double vx = 0, vy = 0;
};

// A random launch: a uniform direction and a speed from 500 to 1400 px/s,
// times dpiScale and `scale`. Draws the angle, then the speed, from the
// world's random source.
velocity randomLaunch(double scale);

// `integrate` of every ball in list order; while the world is frozen, only of
// the dragged ones.
void moveBalls(world& w, double dt, double cursorX, double cursorY);

}  // namespace zibber
