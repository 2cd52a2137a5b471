#include "menu/menu_window.h"

namespace zibber {

// The menu window lands with the menu; until then a right click shows nothing.
void openMenu(const ballRef&) {}

}  // namespace zibber
