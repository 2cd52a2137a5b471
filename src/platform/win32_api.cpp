#include "platform/win32_api.h"

namespace zibber {

const win32* win = nullptr;

}  // namespace zibber
