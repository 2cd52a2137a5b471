// Start-up and the message loop.
#pragma once

namespace zibber {

// Runs the toy from start-up to the end of the message loop; the process
// exit code.
int programMain();

}  // namespace zibber
