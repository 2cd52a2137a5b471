// A body in a box, as the balls and the desktop icons both move: bouncing off
// the box's walls, and sliding along those that gravity presses it against.
#pragma once

#include <cmath>

#include "core/always_inline.h"

namespace zibber {

// The walls a body met in one step.
struct wallHits {
    bool left = false, right = false, top = false, bottom = false;
};

// (Both inline at every call: they run for every body in every frame, on
// numbers the caller keeps in registers.)

// Keeps (x, y) within [minX, maxX] x [minY, maxY]. The walls go in a fixed
// order, each seeing the position the previous one left; a body moving into a
// wall rebounds with `bounce` of its speed, one already leaving it is only
// clamped.
ZIBBER_ALWAYS_INLINE wallHits bounceOffWalls(double& x, double& y, double& vx, double& vy, double minX, double maxX,
                                             double minY, double maxY, double bounce) {
    wallHits hit;
    hit.left = x <= minX;
    if (hit.left) {
        x = minX;
        if (vx < 0) vx = -vx * bounce;
    }
    hit.right = x >= maxX;
    if (hit.right) {
        x = maxX;
        if (vx > 0) vx = -vx * bounce;
    }
    hit.top = y <= minY;
    if (hit.top) {
        y = minY;
        if (vy < 0) vy = -vy * bounce;
    }
    hit.bottom = y >= maxY;
    if (hit.bottom) {
        y = maxY;
        if (vy > 0) vy = -vy * bounce;
    }
    return hit;
}

// The edges gravity presses against.
struct gravityPulls {
    bool left = false, right = false, up = false, down = false;
};
inline gravityPulls pullsOf(double gravX, double gravY) { return {gravX < 0, gravX > 0, gravY < 0, gravY > 0}; }

// The walls a body can slide along.
enum class floorWall { bottom, top, left, right };

// On each wall met that gravity presses against: the speed along it times
// `friction`, and a speed off it below `rest` ended, so that a rebound too
// weak to matter ends the bouncing; then slid(floor), for a body that rolls.
// The floors go bottom, top, left, right; returns whether any was met.
template <class onSlide>
ZIBBER_ALWAYS_INLINE bool slideOnFloors(wallHits hit, gravityPulls pull, double& vx, double& vy, double friction,
                                        double rest, onSlide&& slid) {
    bool any = false;
    if (hit.bottom && pull.down) {
        vx = vx * friction;
        if (std::abs(vy) < rest) vy = 0;
        slid(floorWall::bottom);
        any = true;
    }
    if (hit.top && pull.up) {
        vx = vx * friction;
        if (std::abs(vy) < rest) vy = 0;
        slid(floorWall::top);
        any = true;
    }
    if (hit.left && pull.left) {
        vy = vy * friction;
        if (std::abs(vx) < rest) vx = 0;
        slid(floorWall::left);
        any = true;
    }
    if (hit.right && pull.right) {
        vy = vy * friction;
        if (std::abs(vx) < rest) vx = 0;
        slid(floorWall::right);
        any = true;
    }
    return any;
}

}  // namespace zibber
