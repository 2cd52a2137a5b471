// The seam bound to the real Windows libraries.
#pragma once

#include "platform/win32_api.h"

namespace zibber::windows {

const win32& realWin32();

}  // namespace zibber::windows
