// The faceted, lit sphere glyph that decorates the menu: a small mirror ball
// of 6 latitude bands and 10 longitude sectors, each facet shaded flat, with
// grout lines between facets, a dark rim and an optional drop shadow.
#pragma once

#include "core/colour.h"
#include "menu/canvas.h"

namespace zibber {

// The little world the glyph reflects: a sky over a checkered floor, seen
// along (x, y, z) (screen axes, z toward the viewer). Red, green, blue on 0..1.
colour envColor(double x, double y, double z);

// Draws the glyph centred at (cx, cy) with radius r, reflecting the
// environment by `refl` (0 for none) and tinted by `base` (0..1). Every pixel
// inside the disc is written opaque through the canvas, clip included.
void ball3D(canvas& cv, bool shadow, double cx, double cy, double r, double refl, const colour& base);

namespace detail {
// The glyph's disc, without the shadow. With `byLines` false every pixel is
// worked out on its own, the plain way, which tests hold the quick way to.
void glyphDisc(canvas& cv, double cx, double cy, double r, double refl, const colour& base, bool byLines);
}  // namespace detail

}  // namespace zibber
