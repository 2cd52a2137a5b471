// zibber-lab icon: the application icon, a red-and-cream checkered sphere, as
// ten square PNG images and the .ico file that holds them.
#include <array>
#include <filesystem>

#include "ball_render.h"
#include "lab.h"
#include "world/world.h"

namespace zibber::lab {
namespace {

// Every side Windows asks for: 16, 32, 48 and 256 at 100 %, the small and
// large icons at 125 % and 150 % (20, 24, 40), the shell's views at their
// scales (64, 96, 128).
constexpr std::array<std::int64_t, 10> iconSides = {16, 20, 24, 32, 40, 48, 64, 96, 128, 256};
constexpr std::int64_t checkeredStyle = 12;
// Each image is drawn this many times larger and averaged down, so that the
// checks and the outline stay smooth at 16 pixels.
constexpr std::int64_t oversample = 4;

// The checkered ball filling a side by side square: the border the sizing
// rule leaves shrinks with the image, as if the display were scaled by
// side/256.
std::vector<std::uint32_t> iconImage(std::int64_t side) {
    const std::int64_t big = side * oversample;
    ballLook look;
    look.style = checkeredStyle;
    look.dither = false;
    look.dpiScale = static_cast<double>(big) / 256;
    look.radius = (static_cast<double>(big) - 12 * look.dpiScale) / 2;
    look.rot = showingRot(0.45, -0.3);
    const ballPixels b = renderBall(look);
    if (b.size != big) throw usageError{"icon: the ball came out " + std::to_string(b.size) + " pixels square"};

    // Premultiplied pixels average correctly channel by channel.
    std::vector<std::uint32_t> out(static_cast<std::size_t>(side * side));
    constexpr std::uint32_t samples = oversample * oversample;
    for (std::int64_t i = 0; i < side; ++i) {
        for (std::int64_t j = 0; j < side; ++j) {
            std::array<std::uint32_t, 4> sum{};
            for (std::int64_t y = 0; y < oversample; ++y) {
                for (std::int64_t x = 0; x < oversample; ++x) {
                    const std::uint32_t p =
                        b.px[static_cast<std::size_t>((i * oversample + y) * big + j * oversample + x)];
                    for (std::size_t c = 0; c < 4; ++c) sum[c] += p >> (8 * c) & 255;
                }
            }
            std::uint32_t p = 0;
            for (std::size_t c = 0; c < 4; ++c) p |= (sum[c] + samples / 2) / samples << (8 * c);
            out[static_cast<std::size_t>(i * side + j)] = p;
        }
    }
    return out;
}

void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// The icon container: a 6-byte header, one 16-byte entry per image, then the
// images themselves, here whole PNG files. A side of 256 is written as 0.
std::vector<std::uint8_t> icoBytes(const std::vector<std::vector<std::uint8_t>>& pngs) {
    std::vector<std::uint8_t> out;
    put16(out, 0);  // reserved
    put16(out, 1);  // an icon, not a cursor
    put16(out, static_cast<std::uint32_t>(pngs.size()));
    auto offset = static_cast<std::uint32_t>(6 + 16 * pngs.size());
    for (std::size_t n = 0; n < pngs.size(); ++n) {
        const auto side = static_cast<std::uint8_t>(iconSides[n] & 255);
        out.push_back(side);
        out.push_back(side);
        out.push_back(0);  // no palette
        out.push_back(0);  // reserved
        put16(out, 1);     // planes
        put16(out, 32);    // bits per pixel
        put32(out, static_cast<std::uint32_t>(pngs[n].size()));
        put32(out, offset);
        offset += static_cast<std::uint32_t>(pngs[n].size());
    }
    for (const auto& png : pngs) out.insert(out.end(), png.begin(), png.end());
    return out;
}

int run(std::span<const std::string> argv) {
    namespace fs = std::filesystem;
    const args a(argv, {"--out-dir"});
    const fs::path dir = a.require("--out-dir");
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) throw usageError{"--out-dir: " + dir.string() + " is not a directory"};

    // Everything is made before anything is written.
    std::vector<std::vector<std::uint8_t>> pngs;
    for (std::int64_t side : iconSides) pngs.push_back(pngBytes(iconImage(side), side, side));
    const std::vector<std::uint8_t> ico = icoBytes(pngs);

    for (std::size_t n = 0; n < pngs.size(); ++n) {
        writeFile((dir / ("zibber-" + std::to_string(iconSides[n]) + ".png")).string(), pngs[n]);
    }
    writeFile((dir / "zibber.ico").string(), ico);
    return 0;
}

const registration reg{"icon", "icon --out-dir DIR", run};

}  // namespace
}  // namespace zibber::lab
