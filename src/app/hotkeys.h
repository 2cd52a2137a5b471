// The keyboard hotkey, polled once per frame whichever window has the focus.
#pragma once

namespace zibber {

// Toggles the retro dither when Ctrl+Shift+D goes down; holding it toggles
// once.
void pollHotkeys();

// Whether the menu's own D key may toggle the dither. Pressed as part of
// Ctrl+Shift+D, the key is also the hotkey, which must toggle once: the
// first of the two to see the chord takes it, and the other lets it be.
bool claimDitherKey();

}  // namespace zibber
