// A fresh world on the in-memory stand-in, started as the program starts it:
// classes registered, three balls spawned, the frame timer running.
#pragma once

#include <algorithm>
#include <string>

#include "app/startup.h"
#include "fakewin/fakewin.h"
#include "world/world.h"

namespace zibber::testing {

struct startedToy {
    fake::fakeWin fw;
    world w;

    // `prepare` adjusts the stand-in (dpi, work area, failures) before start-up.
    template <typename Prepare>
    explicit startedToy(Prepare prepare) {
        prepare(fw);
        initWorld(w);
        theWorld = &w;
        startUp();
    }
    startedToy() : startedToy([](fake::fakeWin&) {}) {}
    ~startedToy() { theWorld = nullptr; }
    startedToy(const startedToy&) = delete;
    startedToy& operator=(const startedToy&) = delete;

    // Calls of `name` since the call log was last cleared.
    std::int64_t callsSince(const std::string& name) const {
        return std::count(fw.calls.begin(), fw.calls.end(), name);
    }
};

}  // namespace zibber::testing
