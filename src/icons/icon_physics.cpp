#include "icons/icon_physics.h"

namespace zibber {

// The icons' motion lands with the desktop icons.
void stepIcons(double) {}

}  // namespace zibber
