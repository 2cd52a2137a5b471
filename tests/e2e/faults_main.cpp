// The toy as the tests need it to fault: the real program on the real
// binding, except that a message kFaultMessage posted to any of its windows
// makes its message loop fault (an illegal instruction) as it takes the
// message, so a test can watch what a crash leaves on the desktop. The fault
// comes from the loop itself, not from a window or timer procedure: the
// system's dispatch of those catches what they raise (Wine's always, Windows'
// for timer procedures), and the toy then goes on. Built for the tests only,
// never shipped.
#include "app/startup.h"
#include "platform/windows/binding.h"

#include "platform/windows/windows_headers.h"

namespace {

constexpr std::uint32_t kFaultMessage = 0x82A1;  // WM_APP + 0x2A1
zibber::win32 faulty;

zibber::lresult dispatch(const zibber::msg* m) {
    if (m && m->Message == kFaultMessage) __builtin_trap();
    return zibber::windows::realWin32().DispatchMessageW(m);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    faulty = zibber::windows::realWin32();
    faulty.DispatchMessageW = dispatch;
    zibber::win = &faulty;
    return zibber::programMain();
}
