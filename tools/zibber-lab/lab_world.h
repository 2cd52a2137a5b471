#pragma once
// A world of the toy's own on the in-memory platform, for the time a
// subcommand renders or measures with it; the previous world comes back after.

#include "fakewin/fakewin.h"
#include "world/world.h"

namespace zibber::lab {

struct labWorld {
    fake::fakeWin platform;
    world w;
    world* const previous = theWorld;

    labWorld() {
        // Rendering and timing need none of the stand-in's call records.
        platform.logCalls = false;
        platform.countCalls = false;
        initWorld(w);
        theWorld = &w;
    }
    ~labWorld() { theWorld = previous; }
    labWorld(const labWorld&) = delete;
    labWorld& operator=(const labWorld&) = delete;
};

// The ball windows' class, registered as start-up does, with a procedure that
// leaves every message to the system: the tool drives the world itself.
void registerBallClass(world& w);

// A window for the ball where it stands, noted as its presented place, and
// the ball in the world's lists, as a spawned ball is; its surface, if it
// needs one, is the caller's.
void enlistBall(world& w, const ballRef& b);

}  // namespace zibber::lab
