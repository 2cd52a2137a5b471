// What the frame's passes work in, kept from one frame to the next so that a
// frame allocates nothing once the world has settled. Nothing in it outlives
// the pass that fills it; the world holds it, beside its list of moved balls.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "core/mat3.h"
#include "icons/icon_physics.h"
#include "look/shading.h"

namespace zibber {

struct ball;

// What a collision reads and writes of one ball, in two records. The sweep
// keeps them side by side in memory for every ball in sorted order, works on
// them and writes the results back at its end.
//
// Where the disc is, which is all that the many tests of pairs that do not
// touch read: kept apart from the rest so that the tests walk a short array,
// and worked out again whenever the ball moves rather than at every test.
struct collisionDisc {
    double cx, cy;  // the centre: the window's corner plus the half side
    double r;
    double left;  // the left edge: the centre minus the radius
};

// The rest, which only a pair that touches reads.
struct collisionBody {
    double x, y;  // the window's corner, as in the ball
    double half;  // half the window's side
    double vx, vy;  // side by side, as x and y: a touching pair works on each pair as lanes
    double omega;
    double inverseMass;  // mass goes with the disc's area; the hand holds a dragged ball still
    bool dragging;
};

struct frameScratch {
    std::vector<turn> turns;  // the balls' turns, made four at a time once all have moved

    // The collision sweep's: its records in sorted order, the sort's keys and
    // permutation, and the list it rebuilds the sorted balls into.
    std::vector<collisionDisc> discs;
    std::vector<collisionBody> bodies;
    std::vector<double> keys;
    std::vector<std::size_t> order;
    std::vector<std::shared_ptr<ball>> resorted;

    iconPlaces icons;  // the icons' places through the passes of pairs

    // The balls to draw again: by index those within the frame's budget, and
    // the ones in the hand, which are drawn whatever the budget.
    std::vector<std::size_t> stale;
    std::vector<ball*> dragged;

    shadingScratch shading;  // building a ball's maps
};

}  // namespace zibber
