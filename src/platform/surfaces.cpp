/*
 * Creates the 32-bit memory bitmaps that pixels are drawn into and puts their content on screen as
 * layered windows, with every system call going through `win`.
 */
#include "platform/surfaces.h"

#include <limits>

namespace zibber {

dibSection newDIB(std::int64_t w, std::int64_t h) {
    // Dividing the limit rather than multiplying the sides keeps the check itself from
    // overflowing: at h = 1000 the widest w let through is 536870.
    constexpr std::int64_t most = std::numeric_limits<std::int32_t>::max();
    // Also keeps w * h * 4 bytes within what a section can address.
    if (w <= 0 || h <= 0 || w > most || h > most || w > most / 4 / h) return {};

    bitmapInfoHeader header{};
    header.Size = sizeof(bitmapInfoHeader);
    header.Width = static_cast<std::int32_t>(w);
    header.Height = static_cast<std::int32_t>(-h);  // negative: rows run top-down
    header.Planes = 1;
    header.Bits = 32;
    header.Compression = BI_RGB;

    handle dc = win->CreateCompatibleDC(0);
    if (!dc) return {};
    void* bits = nullptr;
    handle bmp = win->CreateDIBSection(dc, &header, DIB_RGB_COLORS, &bits, 0, 0);
    if (!bmp || !bits) {
        if (bmp) win->DeleteObject(bmp);
        win->DeleteDC(dc);
        return {};
    }
    if (!win->SelectObject(dc, bmp)) {
        // A context without the section could never show it.
        win->DeleteDC(dc);
        win->DeleteObject(bmp);
        return {};
    }
    // The caller now owns both handles. Rows of 32-bit pixels need no padding, so w * h words span
    // the section exactly.
    return {dc, bmp, {static_cast<std::uint32_t*>(bits), static_cast<std::size_t>(w * h)}};
}

void presentLayered(handle hwnd, handle source, std::int64_t w, std::int64_t h, std::optional<point> destination) {
    const size extent{static_cast<std::int32_t>(w), static_cast<std::int32_t>(h)};
    const point origin{0, 0};
    // A constant alpha of 255 leaves transparency to each pixel's own alpha.
    const blendFunc blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    // A null destination keeps the window's present position.
    win->UpdateLayeredWindow(hwnd, 0, destination ? &*destination : nullptr, &extent, source, &origin, 0, &blend,
                             ULW_ALPHA);
}

}  // namespace zibber
