/*
 * Turns a scenario's desktop into a hosted icon layout and gathers the moves posted to it as JSON.
 * The constructor checks the input and creates the shell last, so a refused scenario hosts
 * nothing. After that, collect adds to posts_ frame by frame until takePosts hands the batch over
 * and starts a new one.
 */
#include "sim_desktop.h"

#include <cmath>
#include <string>

#include "lab.h"

namespace zibber::lab {
namespace {

// A whole number within lo..hi, or a refusal naming what was wrong.
std::int32_t whole(const nlohmann::json& v, const std::string& what, double lo, double hi) {
    if (!v.is_number()) throw usageError{"scenario: " + what + " must be a number"};
    const double d = v.get<double>();
    // Written as a negated range test so that NaN is refused too; the range also keeps the cast
    // below within 32 bits. A fraction such as 2.5 fails the trunc comparison.
    if (!(d >= lo && d <= hi) || d != std::trunc(d)) {
        throw usageError{"scenario: " + what + " must be a whole number in " + std::to_string(static_cast<std::int64_t>(lo)) +
                         ".." + std::to_string(static_cast<std::int64_t>(hi))};
    }
    return static_cast<std::int32_t>(d);
}

point pair(const nlohmann::json& v, const std::string& what, double lo, double hi) {
    if (!v.is_array() || v.size() != 2) throw usageError{"scenario: " + what + " must be a pair of numbers"};
    return point{whole(v[0], what, lo, hi), whole(v[1], what, lo, hi)};
}

}  // namespace

simDesktop::simDesktop(fake::fakeWin& fw, const nlohmann::json& scenario) : fw_(fw) {
    // Leaves shell_ null, which makes collect do nothing.
    if (!scenario.is_object() || !scenario.contains("desktop")) return;
    const nlohmann::json& d = scenario["desktop"];
    if (!d.is_object()) throw usageError{"scenario: desktop must be an object"};
    for (const auto& [key, value] : d.items()) {
        if (key != "origin" && key != "spacing" && key != "icons") throw usageError{"scenario: desktop: unknown key " + key};
    }
    constexpr double lo = -2147483648.0, hi = 2147483647.0;
    fake::desktopLayout layout;
    if (d.contains("origin")) layout.origin = pair(d["origin"], "desktop.origin", lo, hi);
    if (d.contains("spacing")) {
        const point s = pair(d["spacing"], "desktop.spacing", 0, 65535);
        // Y goes in the high half and X in the low: [75, 100] gives 100 * 65536 + 75 = 6553675.
        // The 65535 limit keeps each within its half.
        layout.spacing = static_cast<std::uint32_t>(s.Y) << 16 | static_cast<std::uint32_t>(s.X);
    }
    if (d.contains("icons")) {
        const nlohmann::json& list = d["icons"];
        if (!list.is_array()) throw usageError{"scenario: desktop.icons must be a list of [x, y]"};
        for (const nlohmann::json& at : list) layout.items.push_back(pair(at, "desktop.icons", lo, hi));
    }
    shell_ = std::make_unique<fake::fakeDesktop>(fw_, std::move(layout));
}

void simDesktop::collect(const desktop& desk) {
    if (!shell_) return;
    // The queue is read before runOtherProcesses lets the shell take its messages.
    for (const msg& m : shell_->shell().queue) {
        if (m.Hwnd != shell_->listView || m.Message != LVM_SETITEMPOSITION) continue;
        // The message carries 16-bit halves; the icon's record holds the
        // whole numbers it was posted from.
        const auto idx = static_cast<std::int64_t>(m.WParam);
        for (const deskIcon& ic : desk.icons) {
            // An icon posted twice in one queue yields two equal entries, both with its current sx
            // and sy.
            if (ic.idx == idx) posts_.push_back({ic.idx, ic.sx, ic.sy});
        }
    }
    fw_.runOtherProcesses();
}

nlohmann::json simDesktop::takePosts() {
    nlohmann::json out = std::move(posts_);
    // A moved-from JSON value is null, so without this reset a snapshot with no posts would show
    // null instead of an empty list.
    posts_ = nlohmann::json::array();
    return out;
}

nlohmann::json simDesktop::icons(const desktop& desk) {
    nlohmann::json out = nlohmann::json::array();
    for (const deskIcon& ic : desk.icons) {
        out.push_back({{"idx", ic.idx}, {"x", ic.x}, {"y", ic.y}, {"vx", ic.vx}, {"vy", ic.vy}, {"awake", ic.awake},
                       {"moved", ic.moved}, {"rest", ic.rest}, {"sx", ic.sx}, {"sy", ic.sy}});
    }
    return out;
}

}  // namespace zibber::lab
