/*
 * Feeds pollHotkeys() a sequence of key states and checks the dither switch, the number of keys
 * asked for and the presents after each poll. Whether the combination was already down carries
 * over between polls, so the steps depend on their order.
 */
#include <doctest/doctest.h>

#include <string>

#include "app/hotkeys.h"
#include "unit/physics/physics_fixture.h"

using namespace zibber;
using zibber::testing::physicsWorld;

TEST_CASE("Ctrl+Shift+D toggles the dither once per press, asking for each key only when needed") {
    physicsWorld pw;
    pw.registerBallClass();
    ballRef b = pw.add(100, 100, 50, 3);
    auto& keys = pw.fw.keysDown;
    constexpr std::int32_t D = 0x44;

    struct step {
        std::string what;
        bool ctrl, shift, d;
        bool wantDither;
        std::int64_t wantQueries;
    };
    // The counts show the asking order Ctrl, Shift, D, stopping at the first key that is up: Shift
    // and D without Ctrl cost one query. What must be new is the whole combination, so pressing
    // Ctrl again while D stays down toggles too.
    const step steps[] = {
        {"nothing held", false, false, false, true, 1},
        {"D alone", false, false, true, true, 1},
        {"Shift and D", false, true, true, true, 1},
        {"Ctrl and D", true, false, true, true, 2},
        {"all three: toggles", true, true, true, false, 3},
        {"still held", true, true, true, false, 3},
        {"still held", true, true, true, false, 3},
        {"D let go", true, true, false, false, 3},
        {"D again: toggles back", true, true, true, true, 3},
        {"Ctrl let go", false, true, true, true, 1},
        {"Ctrl again: toggles", true, true, true, false, 3},
    };
    for (const step& s : steps) {
        CAPTURE(s.what);
        keys[VK_CONTROL] = s.ctrl;
        keys[VK_SHIFT] = s.shift;
        keys[D] = s.d;
        // The counters run on through all steps, so each step compares differences.
        const std::int64_t before = pw.fw.count("GetAsyncKeyState");
        const std::int64_t presents = pw.fw.find(b->hwnd)->presentCount;
        const bool ditherBefore = pw.w.ditherOn;
        pollHotkeys();
        CHECK(pw.w.ditherOn == s.wantDither);
        CHECK(pw.fw.count("GetAsyncKeyState") - before == s.wantQueries);
        // A toggle redraws and presents every ball.
        CHECK(pw.fw.find(b->hwnd)->presentCount - presents == (ditherBefore != s.wantDither ? 1 : 0));
    }
}
