// Pixel surfaces and their presentation as layered windows, built on the
// seam alone: what the ball windows and the menu window share.
//
// Every pixel buffer is a list of 32-bit words 0xAARRGGBB, premultiplied by
// alpha, rows top-down with no gap.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/win32_api.h"

namespace zibber {

// A memory device context with a 32-bit top-down DIB section selected into
// it. `px` is the section's own memory; it lives as long as `bmp`.
struct dibSection {
    handle dc = 0;
    handle bmp = 0;
    std::span<std::uint32_t> px;
};

// Makes a w by h section. The pixels are left as the system hands them over.
// When the platform refuses, nothing is kept and every member is empty.
dibSection newDIB(std::int64_t w, std::int64_t h);

// Shows the w by h pixels at the top-left of `source` as the window's whole
// content; with a destination the window also moves there in the same call.
void presentLayered(handle hwnd, handle source, std::int64_t w, std::int64_t h,
                    std::optional<point> destination = std::nullopt);

}  // namespace zibber
