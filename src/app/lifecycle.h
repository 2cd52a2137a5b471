// Creating and removing balls.
#pragma once

#include "world/world.h"

namespace zibber {

// Most balls alive at once; a spawn beyond it does nothing.
inline constexpr std::size_t ballLimit = 500;

// Makes a ball of random size, colours, style, orientation and spin with its
// window's top-left corner at (x, y) and velocity (vx, vy), draws it and
// shows it without taking the focus. Does nothing at the limit or when the
// window cannot be made.
void spawn(double x, double y, double vx, double vy);

// Takes a live ball out of the world, destroys its window and frees its
// surface; removing the last ball ends the program. Does nothing for a ball
// that is no longer live.
void removeBall(ballRef b);

}  // namespace zibber
