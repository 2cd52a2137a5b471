// The motion of one ball through one frame (`ball::integrate`, defined in
// motion.cpp) and the launch velocity of new balls.
#pragma once

#include "toy/world.h"

namespace zibber {

struct velocity {
    double vx = 0, vy = 0;
};

// A random launch: a uniform direction and a speed from 500 to 1400 px/s,
// times dpiScale and `scale`. Draws the angle, then the speed, from the
// world's random source.
velocity randomLaunch(double scale);

}  // namespace zibber
