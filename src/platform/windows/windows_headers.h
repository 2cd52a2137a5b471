// <windows.h> as the Windows side of the seam takes it: without min and max
// as macros, and without the parts of the SDK it never uses. Include it after
// the seam's own headers, since it turns the platform's names into macros.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
