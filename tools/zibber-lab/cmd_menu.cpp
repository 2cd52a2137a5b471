// zibber-lab menu: the menu bitmap exactly as the menu window paints it,
// without a window, for any scale, hover and settings.
#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <vector>

#include "core/rounding.h"
#include "lab.h"
#include "menu/canvas.h"
#include "menu/layout.h"
#include "menu/masks.h"
#include "menu/paint.h"

namespace zibber::lab {
namespace {

// Large enough for any real display, small enough to stay in memory.
constexpr double maxDpiScale = 8;

// Character i switches setting i, so the order named in the message is the order of the array.
// Length and alphabet are both checked first, which leaves the loop only a comparison with '1'.
// The default "01000011" turns on collide, icons and dither.
std::array<bool, settingCount> parseFlags(const std::string& text) {
    if (text.size() != settingCount || text.find_first_not_of("01") != std::string::npos) {
        throw usageError{"--on: expected eight characters, each 0 or 1 (magnet, collide, bouncy, slow-mo, "
                         "freeze, wind, icons, dither), got " + text};
    }
    std::array<bool, settingCount> on{};
    for (std::size_t i = 0; i < settingCount; ++i) on[i] = text[i] == '1';
    return on;
}

// The ordered JSON type keeps the members in the order written here, and starting from an explicit
// array makes an empty list come out as [] and not null.
std::vector<std::uint8_t> textsJson(const std::vector<textItem>& texts) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const textItem& t : texts) {
        list.push_back({{"s", t.s},
                        {"x", t.x},
                        {"y", t.y},
                        {"w", t.w},
                        {"h", t.h},
                        {"col", {t.col[0], t.col[1], t.col[2]}},
                        {"center", t.center},
                        {"title", t.title}});
    }
    const std::string text = list.dump(2) + "\n";
    return {text.begin(), text.end()};
}

int run(std::span<const std::string> argv) {
    const args a(argv, {"--out", "--dpi-scale", "--hover", "--gravity", "--on", "--balls", "--stage", "--texts",
                        "--format"});
    const std::string out = a.require("--out");
    const double dpiScale = a.number("--dpi-scale", 1);
    // Written as a negated range so that a NaN, which fails both comparisons, is refused too. The
    // default 1 passes, so the option was surely given when the message reads it.
    if (!(dpiScale > 0 && dpiScale <= maxDpiScale)) {
        throw usageError{"--dpi-scale: expected a number above 0 and at most 8, got " + *a.get("--dpi-scale")};
    }
    menuState st;
    st.hover = a.integer("--hover", -1);
    if (a.has("--gravity")) {
        const std::vector<double> g = a.numbers("--gravity", 2);
        if (!std::isfinite(g[0]) || !std::isfinite(g[1])) throw usageError{"--gravity: expected finite numbers"};
        st.gx = g[0];
        st.gy = g[1];
    } else {
        st.gx = 0;
        st.gy = 1;
    }
    st.on = parseFlags(a.get("--on").value_or("01000011"));
    st.n = a.integerIn("--balls", 3, 0, std::numeric_limits<std::int64_t>::max());
    const std::string stage = a.choice("--stage", "final", {"painted", "final"});
    const std::string format = a.choice("--format", "png", {"raw", "png"});

    const menuLayout m = layoutMenu(dpiScale);
    // Padding counts on both sides, and a fractional size is rounded up so that the last partial
    // pixel still has a place in the bitmap.
    const std::int64_t w = ceilInt(2 * m.g.pad + m.g.pw);
    const std::int64_t h = ceilInt(2 * m.g.pad + m.g.ph);
    if (w < 1 || h < 1) throw usageError{"--dpi-scale: " + *a.get("--dpi-scale") + " leaves no menu to paint"};
    const masks mk = buildMasks(w, h, m.g.pad, m.g.pw, m.g.ph, m.g.rad, m.g.s);
    // The canvas draws into this buffer, so finalize and the encoders below work on what paintMenu
    // drew.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w * h));
    canvas cv{pixels, w, h};
    const std::vector<textItem> texts = paintMenu(cv, m.cells, mk, m.g, st);
    if (stage == "final") finalize(pixels, mk);

    std::vector<std::uint8_t> image;
    if (format == "raw") {
        image = rawBytes(pixels);
    } else {
        // Finalized pixels are premultiplied and need pngBytes; the painted stage still holds
        // straight colours, which pngBytes would wrongly divide by alpha. The raw format takes the
        // words as they are at either stage.
        image = stage == "final" ? pngBytes(pixels, w, h) : pngBytesStraight(pixels, w, h);
    }
    // Both images and texts are complete in memory here, so a refusal before this point leaves
    // neither file behind.
    if (auto textsPath = a.get("--texts")) writeFile(*textsPath, textsJson(texts));
    writeFile(out, image);
    return 0;
}

const registration reg{"menu",
                       "menu --out FILE [--dpi-scale D] [--hover I] [--gravity GX,GY] [--on BBBBBBBB] [--balls N] "
                       "[--stage painted|final] [--texts FILE.json] [--format raw|png]",
                       run};

}  // namespace
}  // namespace zibber::lab
