// A fresh world on the in-memory stand-in for one test case, with a helper
// to make balls without the randomness of spawning.
#pragma once

#include <memory>

#include "fakewin/fakewin.h"
#include "toy/world.h"

namespace zibber::testing {

struct physicsWorld {
    fake::fakeWin fw;
    world w;

    physicsWorld() {
        initWorld(w);
        w.workArea = rect{0, 0, 1920, 1040};
        theWorld = &w;
    }
    ~physicsWorld() { theWorld = nullptr; }
    physicsWorld(const physicsWorld&) = delete;
    physicsWorld& operator=(const physicsWorld&) = delete;

    // A ball of radius r with its window's top-left corner at (x, y), not
    // listed anywhere.
    ballRef make(double x, double y, double r = 50) const {
        auto b = std::make_shared<ball>();
        b->r = r;
        b->size = ballSizeFor(r, w.dpiScale);
        b->x = x;
        b->y = y;
        return b;
    }
};

}  // namespace zibber::testing
