// Start-up, the message loop, and the two small helpers the rest of the toy
// uses to talk text to the platform: `utf16` and `makeFont`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/win32_api.h"

namespace zibber {

// A zero-terminated UTF-16 copy of UTF-8 text; none when the text holds a NUL
// (the platform would cut it short there). Malformed UTF-8 turns into U+FFFD
// rather than into code units the platform would misread.
std::optional<std::u16string> utf16(std::string_view text);

// A font with an em height of `height` pixels, anti-aliased, in the face's
// own proportions or, given `charWidth`, narrowed or widened to that average
// character width in pixels. A font made at start-up lives as long as the
// process.
handle makeFont(std::u16string_view face, std::int64_t height, std::int64_t weight, std::int64_t charWidth = 0);

// What the two menu fonts are made of; `em` is the height at 96 DPI.
struct fontSpec {
    std::u16string_view face;
    double em;
    std::int64_t weight;
};
inline constexpr fontSpec labelFontSpec{u"Tahoma", 10, 700};
inline constexpr fontSpec titleFontSpec{u"Arial Black", 15, 400};

// The em height in pixels of a menu font at a display scale.
std::int64_t fontHeight(const fontSpec& spec, double dpiScale);

// Everything before the message loop, on the world `theWorld` points at:
// display scale, work area, fonts, window classes, random seed, desktop
// icons, the first three balls and the frame timer.
void startUp();

// Dispatches the thread's messages until the quit message or an error.
void messageLoop();

// The whole program on a bound platform: initialisation, start-up, the loop,
// the icons put back. The process exit code, always 0.
int programMain();

}  // namespace zibber
