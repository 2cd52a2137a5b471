// zibber-lab ball: one ball drawn exactly as the toy draws it, as raw
// premultiplied words (for comparison) or as a PNG (for looking at).
#include <cmath>
#include <cstdio>

#include "ball_render.h"
#include "lab.h"
#include "look/pattern.h"

namespace zibber::lab {
namespace {

// %g keeps at most six significant digits, so the text fits the buffer, and a limit of 1000 reads
// "1000" without trailing zeros.
std::string shortNumber(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// A number above lo and at most hi (so never NaN nor infinite).
double numberIn(const args& a, const std::string& name, double fallback, double lo, double hi) {
    const double v = a.number(name, fallback);
    // Negated on purpose: comparisons with NaN are false, so testing v <= lo || v > hi instead
    // would let NaN through.
    if (!(v > lo && v <= hi)) {
        throw usageError{name + ": " + a.get(name).value_or("") + " must be above " + shortNumber(lo) +
                         " and at most " + shortNumber(hi)};
    }
    return v;
}

int run(std::span<const std::string> argv) {
    const args a(argv, {"--out", "--radius", "--dpi-scale", "--style", "--col", "--col2", "--rot", "--dither",
                        "--format"});
    const std::string out = a.require("--out");
    ballLook look;
    look.radius = numberIn(a, "--radius", 46.5, 0, 1000);
    look.dpiScale = numberIn(a, "--dpi-scale", 1, 0, 8);
    look.style = a.integerIn("--style", 0, 0, patternCount - 1);
    // The largest index allowed, not the count. The range check runs on signed values, before the
    // cast to size_t could turn -1 into a huge index.
    const auto last = static_cast<std::int64_t>(ballPalette.size()) - 1;
    look.col = ballPalette[static_cast<std::size_t>(a.integerIn("--col", 0, 0, last))];
    look.col2 = ballPalette[static_cast<std::size_t>(a.integerIn("--col2", 3, 0, last))];
    if (a.has("--rot")) {
        const std::vector<double> rot = a.numbers("--rot", 9);
        for (std::size_t i = 0; i < 9; ++i) {
            // Only finiteness is tested; whether the nine values form a rotation is left to the
            // caller.
            if (!std::isfinite(rot[i])) throw usageError{"--rot: every element must be finite"};
            look.rot.m[i] = rot[i];
        }
    }
    look.dither = a.choice("--dither", "on", {"on", "off"}) == "on";
    const bool raw = a.choice("--format", "png", {"raw", "png"}) == "raw";

    // Every option has been checked by now, so a usage error above leaves no output file behind.
    const ballPixels b = renderBall(look);
    // rawBytes is not given the side; as the surface is square, 10000 pixels mean 100 by 100.
    writeFile(out, raw ? rawBytes(b.px) : pngBytes(b.px, b.size, b.size));
    return 0;
}

const registration reg{"ball",
                       "ball --out FILE [--radius R] [--dpi-scale D] [--style N] [--col I] [--col2 J] "
                       "[--rot r0,r1,...,r8] [--dither on|off] [--format raw|png]",
                       run};

}  // namespace
}  // namespace zibber::lab
