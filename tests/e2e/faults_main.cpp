// The toy as the tests need it to fault: the real program on the real
// binding, except that a message kFaultMessage to any of its windows makes
// the next frame fault (an illegal instruction, which nothing in the toy or
// in the system's dispatch handles), so a test can watch what a crash leaves
// on the desktop. Built for the tests only, never shipped.
#include "app/startup.h"
#include "platform/windows/binding.h"

#include "platform/windows/windows_headers.h"

namespace {

constexpr std::uint32_t kFaultMessage = 0x82A1;  // WM_APP + 0x2A1
zibber::win32 faulty;
bool faultDue = false;

zibber::lresult dispatch(const zibber::msg* m) {
    if (m && m->Message == kFaultMessage) faultDue = true;
    return zibber::windows::realWin32().DispatchMessageW(m);
}

// The frame reads the clock first.
std::int64_t clock() {
    if (faultDue) {
        faultDue = false;  // once: the handler reads the clock too
        __builtin_trap();
    }
    return zibber::windows::realWin32().monotonicNs();
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    faulty = zibber::windows::realWin32();
    faulty.DispatchMessageW = dispatch;
    faulty.monotonicNs = clock;
    zibber::win = &faulty;
    return zibber::programMain();
}
