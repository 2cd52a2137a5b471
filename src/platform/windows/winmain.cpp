// The Windows entry point: bind the seam, then hand over to the toy.
// The seam comes first: <windows.h> defines its constants as macros.
#include "platform/windows/binding.h"
#include "toy/startup.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>


int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    zibber::win = &zibber::windows::realWin32();
    return zibber::programMain();
}
