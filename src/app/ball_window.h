// A ball's window side: the surface it owns (a DIB section and the shading
// maps), drawing it with the world's settings and presenting it. The members
// of `ball` that do this (initSurface, freeSurface, setRadius, draw, recolor)
// are defined in ball_window.cpp.
#pragma once

namespace zibber {

// Switches the retro look of every ball and redraws and presents them all.
void toggleDither();

}  // namespace zibber
