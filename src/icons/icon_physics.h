// The physics of the desktop icons.
#pragma once

namespace zibber {

// One step of the icons; does nothing while the icons are not connected.
void stepIcons(double dt);

}  // namespace zibber
