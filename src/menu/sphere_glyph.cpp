#include "menu/sphere_glyph.h"

namespace zibber {

colour envColor(double, double, double) { return {}; }
void ball3D(canvas&, bool, double, double, double, double, const colour&) {}

}  // namespace zibber
