#include "app/ball_window.h"

#include <algorithm>

#include "core/rounding.h"
#include "look/draw.h"
#include "look/shading.h"
#include "platform/surfaces.h"
#include "world/world.h"

namespace zibber {

namespace {

ballAppearance lookOf(const ball& b) { return {b.size, b.style, b.rot, b.col, b.col2}; }

}  // namespace

void ball::initSurface() {
    const dibSection dib = newDIB(size, size);
    memDC = dib.dc;
    bmp = dib.bmp;
    px = dib.px;
    // Without a world (a tool's lone ball) the maps are built in scratch of their own.
    shadingScratch lone;
    buildShadingMaps(maps, size, r, theWorld ? theWorld->scratch.shading : lone);
}

void ball::freeSurface() {
    // The context goes first, so that the bitmap is selected into nothing
    // when it is deleted.
    win->DeleteDC(memDC);
    win->DeleteObject(bmp);
    memDC = 0;
    bmp = 0;
    px = {};
    maps.nrm = {};
}

void ball::setRadius(double requested) {
    if (!theWorld) return;
    const double scale = theWorld->dpiScale;
    // In this order a request that is not a number becomes the smallest radius.
    const double clamped = std::min(230 * scale, std::max(18 * scale, requested));

    const double cx = x + static_cast<double>(size) / 2;
    const double cy = y + static_cast<double>(size) / 2;
    freeSurface();
    r = clamped;
    size = ballSizeFor(clamped, scale);
    x = cx - static_cast<double>(size) / 2;
    y = cy - static_cast<double>(size) / 2;
    initSurface();
    draw();
    const point at{static_cast<std::int32_t>(roundHalfAwayInt(x)), static_cast<std::int32_t>(roundHalfAwayInt(y))};
    presentLayered(hwnd, memDC, size, size, at);
    placed = false;
}

void ball::draw() {
    if (!theWorld) return;
    // Without a whole surface (never made, or already freed) nothing is drawn.
    // The orientation still counts as shown: otherwise every frame would take
    // the ball for stale and present it again, to no end.
    drawBall(lookOf(*this), maps, {theWorld->ditherOn, ditherBlockSize(theWorld->dpiScale)}, px);
    drawnRot = rot;
}

void ball::recolor() {
    if (!theWorld) return;
    pickColorPair(theWorld->random, col, col2);
    draw();
    presentLayered(hwnd, memDC, size, size);
}

void toggleDither() {
    if (!theWorld) return;
    theWorld->ditherOn = !theWorld->ditherOn;
    for (const ballRef& b : theWorld->balls) {
        b->draw();
        presentLayered(b->hwnd, b->memDC, b->size, b->size);
    }
}

}  // namespace zibber
