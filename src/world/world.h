// The toy's world: every ball, the settings the menu and the hotkey switch,
// the frame clock, the work area, the display scale and the few resources made
// at start-up. One object owns it all; `theWorld` points at it (at start-up in
// the program, per test case in the tests).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/colour.h"
#include "core/mat3.h"
#include "core/random_source.h"
#include "icons/desktop.h"
#include "look/shading.h"
#include "platform/win32_api.h"
#include "world/frame_scratch.h"

namespace zibber {

struct ball {
    // What every pass of a frame reads comes first, side by side: each pass
    // walks all the balls, and scattered over the record these fields would
    // cost a cache line apiece.
    double x = 0, y = 0;    // top-left corner of the window, not the disc centre
    double vx = 0, vy = 0;  // px/s, y downward
    double r = 0;
    std::int64_t size = 0;  // the square window's side; always even
    double omega = 0;  // spin about the screen z axis, rad/s
    double wx = 0, wy = 0;
    bool dragging = false;
    bool placed = false;
    std::int64_t style = 0;  // 0 to patternCount - 1; 0 is the plain style
    handle hwnd = 0;
    std::int64_t sx = 0, sy = 0;
    mat3 rot;

    mat3 drawnRot;
    double offX = 0, offY = 0;
    double idleX = 0, idleY = 0;
    colour col{};
    colour col2{};
    handle memDC = 0;
    handle bmp = 0;
    std::span<std::uint32_t> px;  // the DIB section's own memory
    shadingMaps maps;

    // Whether the pixels are out of date with the orientation.
    bool rotChanged() const;

    // Defined with motion (physics/motion.cpp) and with the ball's window
    // (app/ball_window.cpp).
    void integrate(double dt, double cursorX, double cursorY);
    void initSurface();
    void freeSurface();
    void setRadius(double requested);
    void draw();
    void recolor();
};

using ballRef = std::shared_ptr<ball>;

struct menuWin;

// Window side for a disc of radius r: even, with a border of about
// 6 * dpiScale pixels around the disc.
std::int64_t ballSizeFor(double r, double dpiScale);

// Draws a primary colour and a secondary one that is neither the same palette
// entry nor a neighbour of it.
void pickColorPair(randomSource& random, colour& col, colour& col2);

struct world {
    std::vector<ballRef> balls;        // creation order
    std::vector<ballRef> sortedBalls;  // by the disc's left edge, kept by the collision pass
    std::unordered_map<handle, ballRef> ballByHwnd;
    std::vector<ball*> movedBalls;  // scratch, rebuilt by every frame; every ball in it is in balls
    frameScratch scratch;           // the frame's passes' working lists

    rect workArea{0, 0, 0, 0};
    double dpiScale = 1.0;

    double gravX = 0;
    double gravY = 1;
    bool magnetOn = false;
    bool bouncyOn = false;
    bool slowMo = false;
    bool frozen = false;
    bool windOn = false;
    bool iconsOn = true;
    bool collideOn = true;
    bool ditherOn = true;

    double windForce = 0;
    double simTime = 0;
    std::int64_t frameNo = 0;
    std::int64_t lastTick = 0;  // monotonic ns of the previous frame
    std::int64_t drawCursor = 0;
    bool hotkeyWasDown = false;

    handle hInstance = 0;
    std::u16string ballClass;
    std::u16string menuClass;
    handle labelFont = 0;
    handle titleFont = 0;

    randomSource random;

    desktop desk;
    std::int64_t lastIconSend = 0;  // monotonic ns of the last batch of icon positions posted
    std::shared_ptr<menuWin> activeMenu;
};

// The world of this process, or of the running test case.
inline world* theWorld = nullptr;

// Program initialisation: settings at their defaults and the clock noted.
// Call once `win` is bound.
void initWorld(world& w);

}  // namespace zibber
