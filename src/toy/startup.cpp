#include "toy/startup.h"

namespace zibber {

// Start-up lands with the toy's window input; until then the program has
// nothing to show and ends at once.
int programMain() { return 0; }

}  // namespace zibber
