// Collisions between balls: a sweep along x over `sortedBalls`, which stays
// nearly sorted from frame to frame, and the resolution of one pair.
#pragma once

#include "world/world.h"

namespace zibber {

// Sorts `sortedBalls` by the discs' left edges and resolves every
// overlapping pair once.
void collideAll(world& w);

// Separates two overlapping discs, bounces them and turns part of their
// sliding into spin; `a` comes before `b` in `sortedBalls`. A dragged ball is
// immovable.
void collide(ball& a, ball& b);

}  // namespace zibber
