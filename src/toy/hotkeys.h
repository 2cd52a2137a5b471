// The keyboard hotkey, polled once per frame whichever window has the focus.
#pragma once

namespace zibber {

// Toggles the retro dither when Ctrl+Shift+D goes down; holding it toggles
// once.
void pollHotkeys();

}  // namespace zibber
