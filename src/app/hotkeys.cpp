#include "app/hotkeys.h"

#include "app/ball_window.h"
#include "world/world.h"

namespace zibber {

namespace {

constexpr std::int32_t VK_D = 0x44;
constexpr std::uint16_t keyDown = 0x8000;

bool down(std::int32_t key) { return (static_cast<std::uint16_t>(win->GetAsyncKeyState(key)) & keyDown) != 0; }

// Each key is asked for only while the ones before it are down.
bool chordDown() { return down(VK_CONTROL) && down(VK_SHIFT) && down(VK_D); }

}  // namespace

void pollHotkeys() {
    world& w = *theWorld;
    const bool pressed = chordDown();
    if (pressed && !w.hotkeyWasDown) toggleDither();
    w.hotkeyWasDown = pressed;
}

bool claimDitherKey() {
    world& w = *theWorld;
    if (!chordDown()) return true;
    if (w.hotkeyWasDown) return false;
    w.hotkeyWasDown = true;
    return true;
}

}  // namespace zibber
