#include "icons/desktop.h"

namespace zibber {

// The connection lands with the desktop icons; until then the toy runs as on
// a desktop without an icon list.
void desktop::init() {}
void desktop::restore() {}
void desktop::release() {}

}  // namespace zibber
