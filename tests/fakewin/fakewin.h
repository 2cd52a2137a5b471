// The in-memory stand-in of the platform.
//
// It binds the seam's table to a small model of Win32: windows and classes, a
// message queue with the thread timer and the quit message, the mouse capture,
// focus and foreground, deferred window moves, GDI memory contexts and DIB
// sections with real pixel memory, layered-window presentation, a clock the
// test sets, the cursor and key state. Any call can be told to fail. It takes
// no shortcut the real platform would not take: a bitmap still selected into a
// context cannot be deleted, a window of an unregistered class is not created,
// a failed DeferWindowPos abandons its batch.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32_api.h"

namespace zibber::fake {

struct windowClass {
    std::u16string name;
    std::uint32_t style = 0;
    wndProcFn proc = nullptr;
    handle cursor = 0;
    handle instance = 0;
};

struct window {
    handle hwnd = 0;
    std::u16string className;
    std::u16string title;
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    rect rc{};  // screen rectangle
    handle parent = 0;
    bool visible = false;
    bool topmost = false;
    std::int64_t zOrder = 0;   // larger is nearer the top of its band
    std::uint32_t processId = 0;
    // The content last handed to UpdateLayeredWindow.
    std::vector<std::uint32_t> presented;
    std::int32_t presentedW = 0;
    std::int32_t presentedH = 0;
    std::int64_t presentCount = 0;
    // A window of another process answers through its own procedure (that
    // process's code), not through a class registered here.
    std::function<lresult(std::uint32_t, wparam, lparam)> proc;
};

// A process other than the toy's: its own address space (committed regions
// by base address), its own queue of posted messages (run by runPending and
// while the toy waits for messages, unless it hangs), and a switch that makes
// its thread stop taking messages.
struct process {
    std::uint32_t id = 0;
    std::map<std::uintptr_t, std::vector<std::uint8_t>> memory;
    std::uintptr_t nextBase = 0x20000000;
    std::deque<msg> queue;
    bool hung = false;
    std::int64_t hungSinceNs = 0;  // the system counts it as hung 5 s after this
    // A hang that ends by itself at this time (0: not until answer is called).
    std::int64_t answersAtNs = 0;
    // Busy: its thread still takes the messages sent to it, which the system
    // hands over first, but its posted ones wait until it is idle again.
    bool busy = false;
    // The system refuses posts to a queue that holds this many.
    std::size_t queueLimit = 10'000;
    // Failure injection: the next this many reads succeed but copy only 4 bytes.
    std::int64_t shortReads = 0;

    void hang(std::int64_t nowNs, std::int64_t forNs = 0);
    void answer();
    // Its own code touching its own memory; false outside committed memory.
    bool write(std::uintptr_t address, const void* data, std::size_t bytes);
    bool read(std::uintptr_t address, void* data, std::size_t bytes) const;
    // Committed bytes starting at address within one region (0 when none).
    std::size_t readable(std::uintptr_t address) const;
};

// An open process handle.
struct processHandle {
    std::uint32_t processId = 0;
    std::uint32_t access = 0;
};

// A named mutex: how often the toy's thread owns it, and whether another
// process (a second copy) holds it.
struct namedMutex {
    std::int64_t ownedHere = 0;
    bool heldElsewhere = false;
};

// A key of the current user's registry: its values by name, and whether the
// system keeps it in memory only (gone at log-off).
struct registryKey {
    bool isVolatile = false;
    std::map<std::u16string, std::vector<std::uint8_t>> values;
};

enum class gdiKind { dc, bitmap, font };

struct gdiObject {
    gdiKind kind = gdiKind::dc;
    // Bitmaps: the pixel memory, rows top-down.
    std::int32_t w = 0, h = 0;
    std::vector<std::uint32_t> pixels;
    bool bottomUp = false;  // a positive header height: the last row comes first in memory
    handle selectedInto = 0;  // the context a bitmap is selected into
    // Contexts: what is selected into them.
    handle bitmap = 0;
    handle font = 0;
    std::int32_t bkMode = 2;
    std::uint32_t textColor = 0;
    // Fonts: what they were made with.
    std::u16string face;
    std::int32_t height = 0;
    std::int32_t width = 0;  // average character width; 0 for the face's own
    std::int32_t weight = 0;
};

struct timer {
    handle hwnd = 0;
    std::uintptr_t id = 0;
    std::uint32_t periodMs = 0;     // what the platform grants
    std::uint32_t requestedMs = 0;  // what the caller asked for
    wndProcFn proc = nullptr;
    std::int64_t dueNs = 0;
};

// One window move as the window manager received it.
struct move {
    handle hwnd = 0;
    handle insertAfter = 0;
    std::int32_t x = 0, y = 0;
    std::uint32_t flags = 0;
    bool batched = false;  // through a deferred batch, not SetWindowPos
};

// One text drawn with DrawTextW.
struct drawnText {
    handle dc = 0;
    std::u16string text;
    rect r{};
    std::uint32_t format = 0;
    handle font = 0;
    std::uint32_t color = 0;
    std::int32_t bkMode = 0;
};

class fakeWin {
public:
    // Installs this stand-in as the seam's binding; the destructor restores
    // the previous binding.
    fakeWin();
    ~fakeWin();
    fakeWin(const fakeWin&) = delete;
    fakeWin& operator=(const fakeWin&) = delete;

    static fakeWin& current();

    // --- What the test sets. ---
    std::int64_t clockNs = 1'000'000'000;
    // Every read of the monotonic clock moves it on by this much afterwards, as
    // the work between two reads takes time on a real machine.
    std::int64_t clockStepNs = 0;
    std::int64_t wallClockNs = 1'700'000'000'000'000'000;
    point cursor{0, 0};
    std::uint32_t dpi = 96;
    rect workArea{0, 0, 1920, 1040};
    std::map<std::int32_t, bool> keysDown;
    std::uint32_t ownProcessId = 1;
    // GetMessageW answers -1 once this many messages have been taken, so a
    // loop with nothing left to do still ends in a test.
    std::int64_t messageBudget = 1'000'000;
    bool logCalls = true;
    // Off, calls are neither counted nor logged (the benchmark's frames make many
    // thousands, and counting would cost more than the toy's own work).
    bool countCalls = true;

    // The next `times` calls of `name` fail, after `skip` more succeed.
    void failCall(const std::string& name, int skip = 0, int times = 1);
    // Every later call of `name` fails (until clearFailures).
    void failAlways(const std::string& name);
    void clearFailures();

    // --- What the test reads. ---
    std::map<handle, window> windows;
    std::map<std::u16string, windowClass> classes;
    std::map<handle, std::unique_ptr<gdiObject>> gdi;
    std::deque<msg> queue;
    std::vector<timer> timers;
    std::vector<move> moves;
    std::vector<drawnText> texts;  // drawn ones; a DT_CALCRECT call only measures
    std::int64_t textMeasures = 0;
    std::vector<std::string> calls;  // names in call order, while logCalls
    std::map<std::string, std::int64_t, std::less<>> callCounts;
    std::vector<std::uint32_t> sleeps;
    handle capture = 0;
    handle focus = 0;
    handle foreground = 0;
    bool quitPosted = false;
    std::int32_t quitCode = 0;
    // Other processes by id, and the process handles the toy holds open.
    std::map<std::uint32_t, process> processes;
    std::map<handle, processHandle> processHandles;
    // Named mutexes by name, and the mutex handles the toy holds open.
    std::map<std::u16string, namedMutex> mutexes;
    std::map<handle, std::u16string> mutexHandles;
    // The current user's registry below its root, by path ("Software\\X"),
    // and the keys the toy holds open.
    std::map<std::u16string, registryKey> registry;
    std::map<handle, std::u16string> keyHandles;
    // How long calls without a time-out waited on another process that did
    // not answer, and how many would have waited for ever.
    std::int64_t blockedNs = 0;
    std::int64_t unboundedWaits = 0;
    // The handler the toy set for faults nobody else handles, and a call
    // inside which the toy's thread faults the next time it is made.
    faultFn faultFilter = nullptr;
    std::string faultIn;
    std::int32_t faultAnswer = 0;  // what the handler answered
    // Whether a fault in a timer procedure is caught and hidden by the
    // system, as it is by default.
    bool timerFaultsHidden = true;

    std::int64_t liveGdiObjects() const;
    std::int64_t count(const std::string& name) const;
    window* find(handle hwnd);
    // Every window comes and goes through these, which keep find quick. The
    // window's handle is one newHandle gave out.
    void addWindow(window w);
    void removeWindow(handle hwnd);
    // Another process by id; null for the toy's own or an unknown one.
    process* otherProcess(std::uint32_t id);
    // Live windows of a class, in creation order.
    std::vector<handle> windowsOfClass(const std::u16string& className) const;
    // A bitmap's pixel memory; null when hwnd is no live bitmap.
    gdiObject* object(handle h);

    // --- Driving it. ---
    // Calls the window's procedure now, as SendMessage does.
    lresult send(handle hwnd, std::uint32_t message, wparam wParam = 0, lparam lParam = 0);
    // Dispatches queued messages (not timers) until the queue is empty; other
    // processes that answer run their own queues too.
    void runPending();
    // Lets every other process that answers take its posted messages.
    void runOtherProcesses();
    // Time passes while the toy's thread waits; hangs that end meanwhile end.
    void wait(std::int64_t ns);
    // The toy's thread faults: the system runs the toy's handler, if any, and
    // answers what it said (0 when there is none).
    std::int32_t raiseFault();
    // The user logs off and on again: volatile keys are gone.
    void logOff();

    // --- The table's implementation (called through `win`). ---
    bool fails(const char* name);
    handle newHandle();
    void releaseCaptureOf(handle hwnd);
    // Makes hwnd (or nothing) the active foreground window, telling the window
    // that loses the activation first and then the one that gains it.
    void activate(handle hwnd);

private:
    struct failure {
        int skip = 0;
        int times = 1;
        bool always = false;
    };
    std::map<std::string, std::vector<failure>> failures_;
    // Open deferred batches: hardly ever more than one, so a short list.
    struct batch {
        handle h = 0;
        std::vector<move> moves;
    };
    std::vector<batch> batches_;
    batch* openBatch(handle h);
    // The entries of `windows` by handle, at the handle's place in the order
    // newHandle gives them out (null where that handle is no window): a frame
    // of the toy looks up every ball's window twice, and a walk down the tree,
    // or even hashing, costs more than the toy's own work for the window.
    std::vector<window*> byHandle_;
    static constexpr std::uintptr_t firstHandle_ = 0x1000;
    std::uintptr_t nextHandle_ = firstHandle_;
    std::int64_t nextZ_ = 1;
    const win32* previous_ = nullptr;

    friend struct api;
};

}  // namespace zibber::fake
