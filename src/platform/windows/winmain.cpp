// The Windows entry point: bind the seam, then hand over to the toy.
// The seam comes first: <windows.h> defines its constants as macros.
#include "app/startup.h"
#include "platform/windows/binding.h"

#include "platform/windows/windows_headers.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    zibber::win = &zibber::windows::realWin32();
    return zibber::programMain();
}
