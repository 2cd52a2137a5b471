// Drives a whole toy through the in-memory stand-in from the fuzz input and
// checks, after every step, what must hold whatever the user and the platform
// do: finite state, sound balls, one menu at most, and a clean end.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/ball_input.h"
#include "app/lifecycle.h"
#include "app/startup.h"
#include "app/tick.h"
#include "fakewin/fake_desktop.h"
#include "fakewin/fakewin.h"
#include "icons/desktop.h"
#include "menu/menu_commands.h"
#include "menu/menu_window.h"
#include "unit/core/rotation_checks.h"
#include "world/world.h"

namespace {

using namespace zibber;

// The input, read a little at a time; zeros once it runs out.
struct input {
    // Borrowed from the caller and not copied, so an input must not outlive the buffer it was made
    // from.
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;

    bool done() const { return at >= size; }
    // Reading past the end is allowed and gives 0. The step loop asks done() only between steps,
    // so a step begun on the last byte still finishes, with zeros for its remaining choices.
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
    std::uint16_t u16() { return static_cast<std::uint16_t>(byte() | byte() << 8); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(u16()) | static_cast<std::uint32_t>(u16()) << 16; }
    std::uint64_t u64() { return static_cast<std::uint64_t>(u32()) | static_cast<std::uint64_t>(u32()) << 32; }
    // One byte chooses the entry by remainder, so with the 24 names of kFailing a byte of 25 gives
    // index 1. N must not be zero, and entries beyond 256 could not be reached.
    template <typename T, std::size_t N>
    const T& pick(const std::array<T, N>& from) { return from[byte() % N]; }
};

// Aborting makes the fuzzer count the run as a crash and keep the input that caused it.
[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

void expect(bool holds, const char* what) {
    if (!holds) broken(what);
}

constexpr std::array<std::uint32_t, 15> kBallMessages{
    WM_LBUTTONDOWN, WM_LBUTTONUP,  WM_LBUTTONDBLCLK,  WM_RBUTTONDOWN, WM_RBUTTONUP, WM_MBUTTONDOWN, WM_MBUTTONUP,
    WM_MOUSEMOVE,   WM_MOUSEWHEEL, WM_CAPTURECHANGED, WM_KEYDOWN,     WM_CHAR,      WM_KILLFOCUS,   WM_TIMER,
    WM_CLOSE};
constexpr std::array<std::uint32_t, 12> kMenuMessages{
    WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONUP, WM_KEYDOWN, WM_CHAR,
    WM_KILLFOCUS, WM_ACTIVATE,    WM_CAPTURECHANGED, WM_CANCELMODE, WM_ACTIVATEAPP, WM_MOUSEWHEEL};
// Signed wheel deltas for the high word of wParam: none, the smallest steps, one notch of 120 each
// way, and the ends of the 16-bit range, where 0x8000 reads back as -32768.
constexpr std::array<std::int32_t, 8> kWheel{0, 1, -1, 0x8000, 120, -120, 0x7FFF, -0x7FFF};
constexpr std::array<std::int64_t, 9> kSteps{0, 1'000'000, 8'000'000, 16'000'000, 33'000'000, 100'000'000,
                                            1'000'000'000, 5'000'000'000, 30'000'000'000};
constexpr std::array<const char*, 24> kFailing{
    "CreateWindowExW",     "CreateDIBSection",  "CreateCompatibleDC", "SelectObject",
    "UpdateLayeredWindow", "SetCapture",        "ReleaseCapture",     "BeginDeferWindowPos",
    "DeferWindowPos",      "EndDeferWindowPos", "SetWindowPos",       "GetCursorPos",
    "SendMessageTimeoutW", "PostMessageW",      "ReadProcessMemory",  "WriteProcessMemory",
    "OpenProcess",         "VirtualAllocEx",    "CreateMutexW",       "WaitForSingleObject",
    "DrawTextW",           "SetForegroundWindow", "SystemParametersInfoW", "ShowWindow"};

bool finite(double v) { return std::isfinite(v); }

// Runs after each step, so what it asks must hold between any two operations, also while injected
// failures are pending. gdiExact turns off only the GDI balance.
void checkWorld(const world& w, const fake::fakeWin& fw, std::int64_t gdiAtStart, bool gdiExact) {
    for (const ballRef& b : w.balls) {
        // The size is worked out afresh from r and the scale, which catches a change of r that did
        // not carry over to size.
        expect(b->size % 2 == 0 && b->size == ballSizeFor(b->r, w.dpiScale), "ball size even and made from r");
        for (double v : {b->x, b->y, b->vx, b->vy, b->r, b->omega, b->wx, b->wy, b->offX, b->offY}) {
            expect(finite(v), "ball state finite");
        }
        // Written as "less than", so a NaN in the matrix fails the check too.
        expect(testing::orthoError(b->rot) < 1e-6, "rot orthonormal");
    }
    for (const deskIcon& ic : w.desk.icons) {
        for (double v : {ic.x, ic.y, ic.vx, ic.vy, ic.hx, ic.hy}) expect(finite(v), "icon state finite");
    }
    expect(fw.windowsOfClass(u"ZibberMenu").size() <= 1, "one menu window at most");
    if (w.balls.empty()) {
        expect(fw.quitPosted, "quit asked once every ball is gone");
        // An open menu may hold GDI objects of its own, so the balance is compared only when there
        // is none.
        if (gdiExact && !w.activeMenu) expect(fw.liveGdiObjects() == gdiAtStart, "GDI objects back to start-up's");
    }
}

// Null when no ball is left, and then no byte is used up. Callers have to handle the null.
ballRef someBall(const world& w, input& in) {
    if (w.balls.empty()) return nullptr;
    return w.balls[in.byte() % w.balls.size()];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Each call builds its whole state from the input alone, so a failing input can be replayed by
    // itself.
    input in{data, size};
    // Built before the world and the shell because its constructor installs the platform binding.
    // Locals are destroyed in reverse order, so both of those go while the binding is still in
    // place.
    fake::fakeWin fw;
    fw.logCalls = false;
    // Gives 96, 120, 144 or 168 dpi, set before initWorld and startUp so that both run under it.
    fw.dpi = 96 + (in.byte() % 4) * 24;
    world w;
    initWorld(w);
    theWorld = &w;
    std::unique_ptr<fake::fakeDesktop> shell;
    if (in.byte() & 1) {
        fake::desktopLayout l;
        const std::size_t n = in.byte();
        for (std::size_t i = 0; i < n; ++i) {
            // x falls between -4096 and 4095, so icons can start off the screen; y repeats every
            // nine items, from 0 to 600.
            l.items.push_back({static_cast<std::int16_t>(in.u16()) / 8, static_cast<std::int32_t>(i % 9) * 75});
        }
        shell = std::make_unique<fake::fakeDesktop>(fw, std::move(l));
    }
    startUp();
    // What start-up made beside the balls' own surfaces (two objects each).
    const std::int64_t gdiAtStart = fw.liveGdiObjects() - 2 * static_cast<std::int64_t>(w.balls.size());
    bool gdiExact = true;
    // Holds references to removed balls for later commands. Their GDI objects must be released on
    // removal all the same, since checkWorld compares the count while these references are alive.
    std::vector<ballRef> popped;

    // Where each recorded icon stood when the toy first connected: home, to
    // which it must return. Only for icons whose label names them alone, and
    // only while the list view is the one they were read from.
    struct home {
        // Items are remembered by id because inserting or removing others shifts their indexes.
        std::uint64_t id;
        point at;
    };
    std::vector<home> homes;
    bool homesTaken = false;
    const fake::fakeDesktop* homesShell = nullptr;
    // Reads through shell without a check, so it may be called only while a shell exists.
    auto labelCount = [&](const std::u16string& label) {
        return std::count(shell->labels.begin(), shell->labels.end(), label);
    };
    auto takeHomes = [&] {
        // Tried after start-up and again after each step, because the toy may connect only later.
        // Once homes are taken they are never taken again, even if another list view replaces this
        // one.
        if (homesTaken || !shell || !w.desk.ok || shell->ids.size() != shell->items.size()) return;
        homesTaken = true;
        homesShell = shell.get();
        for (const deskIcon& ic : w.desk.icons) {
            const auto i = static_cast<std::size_t>(ic.idx);
            // A negative idx turns into a huge unsigned value and fails the bounds test, which has
            // to come before the label is looked up.
            if (i >= shell->items.size() || labelCount(shell->labels[i]) != 1) continue;
            homes.push_back({shell->ids[i], {static_cast<std::int32_t>(ic.hx), static_cast<std::int32_t>(ic.hy)}});
        }
    };
    takeHomes();

    static const bool trace = std::getenv("ZIBBER_FUZZ_TRACE") != nullptr;
    // The cap keeps a long input from making a single run slow.
    for (int step = 0; step < 200 && !in.done(); ++step) {
        const int op = in.byte() % 12;
        if (trace) {
            std::fprintf(stderr, "step %d op %d balls %zu gdi %lld menu %d\n", step, op, w.balls.size(),
                         static_cast<long long>(fw.liveGdiObjects()), w.activeMenu ? 1 : 0);
        }
        switch (op) {
        case 0: {  // a message to a ball window
            ballRef b = someBall(w, in);
            const std::uint32_t m = in.pick(kBallMessages);
            wparam wp = in.u32();
            // The delta goes through an unsigned type before the shift: -120 becomes 0xFF880000,
            // with the low word, the key flags, left at zero.
            if (m == WM_MOUSEWHEEL) wp = static_cast<wparam>(static_cast<std::uint32_t>(in.pick(kWheel)) << 16);
            const lparam lp = static_cast<lparam>(in.u32());
            const handle h = b ? b->hwnd : static_cast<handle>(in.u16());
            if (fw.find(h)) fw.send(h, m, wp, lp);
            break;
        }
        case 1:  // a message to the menu window
            if (w.activeMenu && fw.find(w.activeMenu->hwnd)) {
                const std::uint32_t m = in.pick(kMenuMessages);
                fw.send(w.activeMenu->hwnd, m, in.u32(), static_cast<lparam>(in.u32()));
            }
            break;
        case 2: {  // a menu command, with a live, a popped or no target
            const std::int64_t id = in.byte() % 31;
            const std::uint8_t which = in.byte() % 3;
            // A popped target is a ball the world no longer holds, as when a command arrives after
            // its ball has gone. With nothing popped yet, that choice falls through to null.
            ballRef target = which == 0 ? someBall(w, in) : which == 1 && !popped.empty() ? popped.back() : nullptr;
            // Quitting ends the loop; the walk goes on to test the rest. Crowds
            // are the soak's business: here they would only slow the search.
            if (trace) std::fprintf(stderr, "  command %lld\n", static_cast<long long>(id));
            const bool adds = id == 1 || id == 2 || id == 17 || id == 18;
            // At 59 balls an adding command still runs; from 60 on it is skipped.
            if (id != 25 && !(adds && w.balls.size() >= 60)) execCommand(id, target);
            if (trace && id == 23) {
                std::fprintf(stderr, "  icons %s, connected %d, icons %zu, kept aside %zu\n", w.iconsOn ? "on" : "off",
                             w.desk.ok ? 1 : 0, w.desk.icons.size(), w.desk.lostIcons.size());
            }
            break;
        }
        case 3: {  // a right click's menu on some ball
            if (ballRef b = someBall(w, in)) openMenu(b);
            break;
        }
        case 4:  // time passes, and a frame runs
            fw.clockNs += in.pick(kSteps);
            // Called directly because runPending dispatches queued messages but no timers.
            tick();
            fw.runPending();
            break;
        case 5: {  // the work area changes
            // Gives -8192 to 8191, so the area can lie far from the origin or at negative
            // coordinates. Its width and height may also come out as zero.
            const auto c = [&] { return static_cast<std::int32_t>(static_cast<std::int16_t>(in.u16())) / 4; };
            const std::int32_t l = c(), t = c();
            fw.workArea = rect{l, t, l + static_cast<std::int32_t>(in.u16() % 2400), t + static_cast<std::int32_t>(in.u16() % 1400)};
            w.frameNo = 119;
            break;
        }
        case 6: {  // a platform call fails
            const char* name = in.pick(kFailing);
            if (std::string(name) == "SelectObject") gdiExact = false;
            if (trace) std::fprintf(stderr, "  fail %s\n", name);
            // Lets 0 to 7 calls succeed and then fails 1 to 4. The failure may thus strike in a
            // much later step, or never, as the end of the run clears what is left.
            fw.failCall(name, in.byte() % 8, 1 + in.byte() % 4);
            break;
        }
        case 7:  // the shell hangs or answers again
            if (shell) {
                const bool hangs = in.byte() & 1;
                if (trace) std::fprintf(stderr, "  %s\n", hangs ? "hang" : "answer");
                if (hangs) {
                    // The start of the hang is dated back by up to 25.5 s. A byte of 50 puts it 5
                    // s ago, so the system counts the shell as hung at once, while 0 starts a
                    // fresh hang.
                    shell->shell().hang(fw.clockNs - static_cast<std::int64_t>(in.byte()) * 100'000'000);
                } else {
                    shell->shell().answer();
                }
            }
            break;
        case 8:  // the shell answers strangely
            if (shell) {
                const int how = in.byte() % 5;
                if (trace) std::fprintf(stderr, "  strange answer %d\n", how);
                switch (how) {
                case 0: shell->spacing = in.u32(); break;
                case 1: shell->shell().shortReads = in.byte() % 8; break;
                case 2: shell->unreadable.insert(in.byte()); break;
                case 3: shell->removeItem(in.byte()); break;
                default:
                    // Labels of zero to two letters soon repeat, which tests icons that cannot be
                    // told apart by name.
                    shell->insertItem(in.byte(), {static_cast<std::int16_t>(in.u16()), 0},
                                      std::u16string(in.byte() % 3, u'a'));
                }
            }
            break;
        case 9:  // the list view appears or goes away
            if (shell) {
                shell.reset();
                // A later desktop could be allocated at the same address, and the final check
                // would then take it for the one the homes were read from.
                homesShell = nullptr;
            } else {
                fake::desktopLayout l;
                // Up to 510 items, all on the same spot.
                for (std::size_t i = 0, n = in.byte() + in.byte(); i < n; ++i) l.items.push_back({0, 0});
                l.spacing = in.byte() & 1 ? 0 : l.spacing;
                shell = std::make_unique<fake::fakeDesktop>(fw, std::move(l));
            }
            break;
        case 10:  // the hand and the keys
            fw.cursor = {static_cast<std::int16_t>(in.u16()), static_cast<std::int16_t>(in.u16())};
            fw.keysDown[VK_CONTROL] = in.byte() & 1;
            fw.keysDown[VK_SHIFT] = in.byte() & 1;
            fw.keysDown['D'] = in.byte() & 1;
            break;
        default: {  // a ball goes, kept for later commands
            if (ballRef b = someBall(w, in)) {
                // The reference is stored before the removal, so the ball object outlives its
                // place in the world.
                popped.push_back(b);
                removeBall(b);
            }
        }
        }
        checkWorld(w, fw, gdiAtStart, gdiExact);
        takeHomes();
    }
    // Quitting, with the shell answering again: the icons go home whatever
    // happened.
    fw.clearFailures();
    // Every trouble that would keep the shell from taking the moves is ended here, so an icon out
    // of place below is the toy's doing.
    if (shell) {
        shell->shell().answer();
        shell->shell().busy = false;
        shell->shell().shortReads = 0;
    }
    w.desk.restore();
    // Lets the shell take what is still in its queue before any position is compared.
    fw.runPending();
    // A restore the shell kept waiting too long leaves the recovery record:
    // the next copy of the toy finishes the work as it starts.
    if (trace) std::fprintf(stderr, "  final restore done, record %s\n", fw.registry.empty() ? "gone" : "left");
    if (!fw.registry.empty()) {
        world next;
        initWorld(next);
        // The toy's code reaches its world through this pointer, so the second copy's has to be in
        // place before init and restore run.
        theWorld = &next;
        next.desk.init();
        if (trace) {
            std::fprintf(stderr, "  next copy: connected %d, icons %zu, record %s\n", next.desk.ok ? 1 : 0,
                         next.desk.icons.size(), fw.registry.empty() ? "gone" : "left");
        }
        next.desk.restore();
        fw.runPending();
        // next ends with this block, so the pointer must leave it first.
        theWorld = &w;
    }
    if (shell && shell.get() == homesShell && shell->ids.size() == shell->items.size()) {
        for (const home& h : homes) {
            const auto it = std::find(shell->ids.begin(), shell->ids.end(), h.id);
            if (it == shell->ids.end()) continue;  // the file went
            const auto i = static_cast<std::size_t>(it - shell->ids.begin());
            // A label that another item has come to share since no longer identifies this icon, so
            // its position proves nothing.
            if (labelCount(shell->labels[i]) != 1) continue;
            if (trace) {
                std::fprintf(stderr, "  item %zu at %d,%d, home %d,%d\n", i, shell->items[i].X, shell->items[i].Y,
                             h.at.X, h.at.Y);
            }
            expect(shell->items[i].X == h.at.X && shell->items[i].Y == h.at.Y, "an icon is not home after quitting");
        }
    }
    // w is a local of this call; clearing the pointer keeps it from dangling into the clean-up and
    // the next input.
    theWorld = nullptr;
    return 0;
}
