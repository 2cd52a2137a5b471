// zibber-lab sim: the real frame tick, run headless against the in-memory
// stand-in from a scenario file, with snapshots of the world as JSON.
//
// The stand-in's monotonic clock reads exactly 1,000,000,000 ns when the world
// is initialised and moves on by exactly the step just before each frame; it
// stands still during a frame, so the redraw budget never runs out. The cursor
// and the work area are the scenario's.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/tick.h"
#include "core/rounding.h"
#include "fakewin/fake_desktop.h"
#include "fakewin/fakewin.h"
#include "lab.h"
#include "lab_world.h"
#include "look/pattern.h"
#include "world/world.h"

namespace zibber::lab {
namespace {

using json = nlohmann::json;

constexpr std::size_t mostBalls = 500;
constexpr double mostCoordinate = 1e8;  // px: window positions stay far inside 32-bit range
constexpr double mostMagnitude = 1e9;   // speeds, spins and offsets
constexpr double mostRadius = 1000;     // px: a surface of about 2000 x 2000 pixels
constexpr double mostDpiScale = 16;
// Together with the longest step this bounds the simulated clock: 10,000,000 frames of 100,000 ms
// are 1e18 ns, which still fits a signed 64-bit count.
constexpr std::int64_t mostFrames = 10'000'000;
constexpr double mostStepMs = 100'000;

// Where a value sits in the scenario, for messages: "balls[3].rot".
std::string at(const std::string& where, const std::string& key) { return where.empty() ? key : where + "." + key; }

// Does not return, so the readers below can use a value right after its check without an else
// branch.
[[noreturn]] void malformed(const std::string& file, const std::string& what) {
    throw usageError{file + ": " + what};
}

// Typed access to the parsed scenario. Each reader checks the JSON type before converting and
// refuses through malformed, so what reaches the scenario struct has already been checked; the
// file name is kept only for the messages.
struct reader {
    std::string file;

    // An empty `where` stands for the top level. Refusing unknown keys turns a misspelt name into
    // an error; otherwise the default would be used silently.
    void onlyKeys(const json& object, const std::string& where, std::initializer_list<const char*> keys) const {
        if (!object.is_object()) malformed(file, (where.empty() ? "the scenario" : where) + " must be an object");
        for (const auto& item : object.items()) {
            bool known = false;
            for (const char* k : keys) known = known || item.key() == k;
            if (!known) malformed(file, "unknown key " + at(where, item.key()));
        }
    }

    // Both bounds are inclusive, so a caller that needs a strict limit has to add its own check,
    // as the ball radius does.
    double number(const json& v, const std::string& where, double lo, double hi) const {
        if (!v.is_number()) malformed(file, where + " must be a number");
        const double d = v.get<double>();
        if (!std::isfinite(d) || d < lo || d > hi) {
            std::ostringstream range;
            range << lo << ".." << hi;
            malformed(file, where + " must lie in " + range.str());
        }
        return d;
    }

    // Goes through double, so 3.0 is accepted and 3.5 refused. The bounds used in this file stay
    // far below 2^53, where a double still holds each whole number exactly.
    std::int64_t integer(const json& v, const std::string& where, double lo, double hi) const {
        const double d = number(v, where, lo, hi);
        if (d != std::floor(d)) malformed(file, where + " must be a whole number");
        return static_cast<std::int64_t>(d);
    }

    bool flag(const json& v, const std::string& where) const {
        if (!v.is_boolean()) malformed(file, where + " must be true or false");
        return v.get<bool>();
    }

    // Checks only the shape and hands the same list back; the caller checks each element. After
    // it, indexes below `count` are valid.
    const json& list(const json& v, const std::string& where, std::size_t count) const {
        if (!v.is_array() || v.size() != count) {
            malformed(file, where + " must be a list of " + std::to_string(count) + " numbers");
        }
        return v;
    }

    // A missing key leaves the caller's default untouched because `use` is not called. A key
    // present with the value null does reach `use`, whose type check then refuses it.
    template <typename F>
    void optional(const json& object, const char* key, F&& use) const {
        auto it = object.find(key);
        if (it != object.end()) use(*it);
    }
};

// The scenario's desktop: a list view with these items, its spacing and its
// client origin, hosted by the stand-in as the shell's list view in another
// process.
struct scenarioDesktop {
    // An empty "desktop" object keeps these zeros and gives a shell without icons, which differs
    // from leaving the key out: then there is no shell.
    std::int64_t originX = 0, originY = 0;
    std::int64_t spacingX = 0, spacingY = 0;
    std::vector<std::array<std::int64_t, 2>> icons;
};

// The member initialisers are the defaults for absent keys. Settings stay as checked JSON, because
// the world they belong to does not exist yet while the file is read; applySettings copies them
// later.
struct scenario {
    double dpiScale = 1.0;
    rect workArea{0, 0, 1920, 1040};
    point cursor{0, 0};
    json settings = json::object();
    std::vector<ball> balls;
    std::optional<scenarioDesktop> desktop;
};

bool isRotation(const mat3& m) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const double dot = m[3 * i] * m[3 * j] + m[3 * i + 1] * m[3 * j + 1] + m[3 * i + 2] * m[3 * j + 2];
            if (std::abs(dot - (i == j ? 1.0 : 0.0)) > 1e-3) return false;
        }
    }
    const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                       m[2] * (m[3] * m[7] - m[4] * m[6]);
    return det > 0;
}

// Reads the whole file, parses it, then fills a scenario that starts from the defaults. The first
// problem found throws, so a returned scenario is complete and within the limits above.
scenario readScenario(const std::string& path) {
    std::error_code ec;
    // Checked separately because on some systems opening a directory as a stream succeeds and only
    // reading fails. An error in the check itself counts as "not a directory" and is left to the
    // open below.
    if (std::filesystem::is_directory(path, ec)) throw usageError{"cannot read scenario " + path + ": it is a directory"};
    std::ifstream in(path, std::ios::binary);
    if (!in) throw usageError{"cannot read scenario " + path};
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) throw usageError{"cannot read scenario " + path};
    json doc;
    try {
        doc = json::parse(text.str());
    } catch (const json::exception& e) {
        std::string why = e.what();
        // A usageError is printed as one line, so line breaks in the parser's message become
        // spaces.
        for (char& c : why) {
            if (c == '\n' || c == '\r') c = ' ';
        }
        throw usageError{path + ": not valid JSON: " + why};
    }

    const reader rd{path};
    scenario s;
    rd.onlyKeys(doc, "", {"dpiScale", "workArea", "cursor", "settings", "balls", "desktop"});
    rd.optional(doc, "dpiScale", [&](const json& v) { s.dpiScale = rd.number(v, "dpiScale", 0.01, mostDpiScale); });
    rd.optional(doc, "workArea", [&](const json& v) {
        rd.list(v, "workArea", 4);
        std::array<std::int32_t, 4> e{};
        for (std::size_t i = 0; i < 4; ++i) {
            // The limit of 1e8 is within 32 bits, so the narrowing cast loses nothing.
            e[i] = static_cast<std::int32_t>(
                rd.integer(v[i], "workArea[" + std::to_string(i) + "]", -mostCoordinate, mostCoordinate));
        }
        s.workArea = rect{e[0], e[1], e[2], e[3]};
    });
    rd.optional(doc, "cursor", [&](const json& v) {
        rd.list(v, "cursor", 2);
        s.cursor.X = static_cast<std::int32_t>(rd.integer(v[0], "cursor[0]", -mostCoordinate, mostCoordinate));
        s.cursor.Y = static_cast<std::int32_t>(rd.integer(v[1], "cursor[1]", -mostCoordinate, mostCoordinate));
    });
    rd.optional(doc, "settings", [&](const json& v) {
        rd.onlyKeys(v, "settings",
                    {"gravX", "gravY", "magnetOn", "bouncyOn", "slowMo", "frozen", "windOn", "collideOn", "iconsOn",
                     "ditherOn"});
        for (const auto& item : v.items()) {
            const std::string where = "settings." + item.key();
            // onlyKeys has already limited the names, so whatever is not one of these two is a
            // switch. A new setting needs its name in the list above and its line in
            // applySettings, and a numeric one must also be named here.
            if (item.key() == "gravX" || item.key() == "gravY") {
                rd.number(item.value(), where, -mostMagnitude, mostMagnitude);
            } else {
                rd.flag(item.value(), where);
            }
        }
        s.settings = v;
    });
    rd.optional(doc, "balls", [&](const json& list) {
        if (!list.is_array()) malformed(path, "balls must be a list");
        if (list.size() > mostBalls) malformed(path, "at most 500 balls");
        for (std::size_t i = 0; i < list.size(); ++i) {
            const json& v = list[i];
            const std::string where = "balls[" + std::to_string(i) + "]";
            rd.onlyKeys(v, where,
                        {"x", "y", "vx", "vy", "r", "style", "omega", "wx", "wy", "idleX", "idleY", "dragging", "offX",
                         "offY", "rot"});
            ball b;
            // A ball without "r" gets radius 50; other absent fields keep the defaults of the ball
            // type.
            b.r = 50;
            // Reads one optional number into a field and names it in full in a refusal, for
            // example "balls[3].vx".
            auto num = [&](const char* key, double& field, double lo, double hi) {
                rd.optional(v, key, [&](const json& x) { field = rd.number(x, at(where, key), lo, hi); });
            };
            num("x", b.x, -mostCoordinate, mostCoordinate);
            num("y", b.y, -mostCoordinate, mostCoordinate);
            num("vx", b.vx, -mostMagnitude, mostMagnitude);
            num("vy", b.vy, -mostMagnitude, mostMagnitude);
            num("r", b.r, 0, mostRadius);
            // The range check lets 0 through because its bounds are inclusive.
            if (!(b.r > 0)) malformed(path, at(where, "r") + " must be above 0");
            num("omega", b.omega, -mostMagnitude, mostMagnitude);
            num("wx", b.wx, -mostMagnitude, mostMagnitude);
            num("wy", b.wy, -mostMagnitude, mostMagnitude);
            num("idleX", b.idleX, -mostMagnitude, mostMagnitude);
            num("idleY", b.idleY, -mostMagnitude, mostMagnitude);
            num("offX", b.offX, -mostMagnitude, mostMagnitude);
            num("offY", b.offY, -mostMagnitude, mostMagnitude);
            rd.optional(v, "style", [&](const json& x) { b.style = rd.integer(x, at(where, "style"), 0, patternCount - 1); });
            rd.optional(v, "dragging", [&](const json& x) { b.dragging = rd.flag(x, at(where, "dragging")); });
            rd.optional(v, "rot", [&](const json& x) {
                const std::string w = at(where, "rot");
                rd.list(x, w, 9);
                // The range -2..2 is only a coarse filter for single elements; isRotation decides
                // on the matrix as a whole.
                for (int k = 0; k < 9; ++k) b.rot[k] = rd.number(x[static_cast<std::size_t>(k)], w, -2, 2);
                if (!isRotation(b.rot)) malformed(path, w + " must be a rotation (orthonormal rows, determinant +1)");
            });
            s.balls.push_back(std::move(b));
        }
    });
    rd.optional(doc, "desktop", [&](const json& v) {
        rd.onlyKeys(v, "desktop", {"origin", "spacing", "icons"});
        scenarioDesktop d;
        rd.optional(v, "origin", [&](const json& o) {
            rd.list(o, "desktop.origin", 2);
            d.originX = rd.integer(o[0], "desktop.origin[0]", -mostCoordinate, mostCoordinate);
            d.originY = rd.integer(o[1], "desktop.origin[1]", -mostCoordinate, mostCoordinate);
        });
        rd.optional(v, "spacing", [&](const json& o) {
            rd.list(o, "desktop.spacing", 2);
            // The upper limit is 65535 because hostDesktop packs both spacings into the 16-bit
            // halves of one word.
            d.spacingX = rd.integer(o[0], "desktop.spacing[0]", 0, 65535);
            d.spacingY = rd.integer(o[1], "desktop.spacing[1]", 0, 65535);
        });
        rd.optional(v, "icons", [&](const json& icons) {
            if (!icons.is_array()) malformed(path, "desktop.icons must be a list");
            for (std::size_t i = 0; i < icons.size(); ++i) {
                const std::string where = "desktop.icons[" + std::to_string(i) + "]";
                rd.list(icons[i], where, 2);
                d.icons.push_back({rd.integer(icons[i][0], where, -mostCoordinate, mostCoordinate),
                                   rd.integer(icons[i][1], where, -mostCoordinate, mostCoordinate)});
            }
        });
        // Set whenever the key is present, even for an empty object, since its presence alone
        // decides whether a shell is hosted.
        s.desktop = std::move(d);
    });
    return s;
}

// Overrides only the settings the scenario names; the others keep what initWorld gave them. The
// types were checked in readScenario, so the conversions here do not throw.
void applySettings(world& w, const json& settings) {
    auto num = [&](const char* key, double& field) {
        if (auto it = settings.find(key); it != settings.end()) field = it->get<double>();
    };
    auto flag = [&](const char* key, bool& field) {
        if (auto it = settings.find(key); it != settings.end()) field = it->get<bool>();
    };
    num("gravX", w.gravX);
    num("gravY", w.gravY);
    flag("magnetOn", w.magnetOn);
    flag("bouncyOn", w.bouncyOn);
    flag("slowMo", w.slowMo);
    flag("frozen", w.frozen);
    flag("windOn", w.windOn);
    flag("collideOn", w.collideOn);
    flag("iconsOn", w.iconsOn);
    flag("ditherOn", w.ditherOn);
}

// The scenario's balls, in creation order, each with its window and surface
// as the toy would have them.
void addBalls(world& w, const std::vector<ball>& balls) {
    registerBallClass(w);

    for (const ball& given : balls) {
        auto b = std::make_shared<ball>(given);
        // Uses the world's scale, so run must set dpiScale before it adds the balls.
        b->size = ballSizeFor(b->r, w.dpiScale);
        // All balls share the same two colours; snapshots do not report colour.
        b->col = ballPalette[0];
        b->col2 = ballPalette[3];
        // The window must exist before it can be shown, and enlistBall creates it. The surface is
        // the caller's task, hence the initSurface call that follows.
        enlistBall(w, b);
        b->initSurface();
        win->ShowWindow(b->hwnd, SW_SHOWNOACTIVATE);
    }
}

// JSON output with every float at 17 significant digits.
class writer {
public:
    // Bypasses the comma logic and leaves fresh_ alone, so it suits only the fixed text around the
    // frames list.
    void raw(const char* s) { out_ += s; }
    // Marks the writer fresh again so that the value after the colon gets no comma. The key is
    // written without escaping and must be plain text.
    void key(const char* k) {
        separate();
        out_ += '"';
        out_ += k;
        out_ += "\":";
        fresh_ = true;
    }
    void real(double v) {
        separate();
        // JSON has no notation for infinity or NaN, so such a value appears as null and the output
        // stays parseable.
        if (!std::isfinite(v)) {
            out_ += "null";
            return;
        }
        char buf[40];
        // Seventeen significant digits are enough to read back the same double, at the price of
        // forms such as 0.10000000000000001 for 0.1.
        std::snprintf(buf, sizeof buf, "%.17g", v);
        out_ += buf;
    }
    void integer(std::int64_t v) {
        separate();
        out_ += std::to_string(v);
    }
    void boolean(bool v) {
        separate();
        out_ += v ? "true" : "false";
    }
    void open(char c) {
        separate();
        out_ += c;
        fresh_ = true;
    }
    // The closed container is itself an element of its parent, so the next sibling needs a comma.
    // Closing straight after open gives an empty [] or {}.
    void close(char c) {
        out_ += c;
        fresh_ = false;
    }
    // A member of an object: its key, then its value.
    void real(const char* k, double v) {
        key(k);
        real(v);
    }
    void integer(const char* k, std::int64_t v) {
        key(k);
        integer(v);
    }
    void boolean(const char* k, bool v) {
        key(k);
        boolean(v);
    }
    void open(const char* k, char c) {
        key(k);
        open(c);
    }
    // Empties the text but keeps fresh_, so the comma between two snapshots is still written when
    // they go out in separate flushes.
    void flush() {
        std::fwrite(out_.data(), 1, out_.size(), stdout);
        out_.clear();
    }

private:
    // Called before each key and value. Writing 1 and 2 after open('[') gives [1,2: the first
    // finds fresh_ true and clears it, the second adds the comma.
    void separate() {
        if (!fresh_) out_ += ',';
        fresh_ = false;
    }
    std::string out_;
    // True when the next item is the first in its container or follows its key.
    bool fresh_ = true;
};

struct post {
    std::int64_t idx, x, y;
};

// The shell the scenario describes, in its own process; none without a desktop.
std::unique_ptr<fake::fakeDesktop> hostDesktop(fake::fakeWin& fw, const std::optional<scenarioDesktop>& d) {
    if (!d) return nullptr;
    fake::desktopLayout layout;
    layout.origin = point{static_cast<std::int32_t>(d->originX), static_cast<std::int32_t>(d->originY)};
    // Vertical spacing goes in the high half and horizontal in the low half: 75 by 100 becomes 100
    // * 65536 + 75 = 6553675.
    layout.spacing = static_cast<std::uint32_t>(d->spacingY) << 16 | static_cast<std::uint32_t>(d->spacingX);
    for (const auto& [x, y] : d->icons) {
        layout.items.push_back(point{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
    }
    return std::make_unique<fake::fakeDesktop>(fw, std::move(layout));
}

// Icon positions the toy posted to the list view, in the order they were
// posted; the shell then takes them. The message carries each coordinate's
// low 16 bits, the icon's record the whole numbers it was posted from.
void collectPosts(fake::fakeWin& fw, fake::fakeDesktop* shell, const desktop& desk, std::vector<post>& posts) {
    if (!shell) return;
    for (const msg& m : shell->shell().queue) {
        if (m.Message != LVM_SETITEMPOSITION) continue;
        const auto idx = static_cast<std::int64_t>(m.WParam);
        // The binary search relies on desk.icons being sorted by ascending idx. A posted index
        // with no matching record is skipped.
        auto it = std::lower_bound(desk.icons.begin(), desk.icons.end(), idx,
                                   [](const deskIcon& ic, std::int64_t i) { return ic.idx < i; });
        if (it != desk.icons.end() && it->idx == idx) posts.push_back({idx, it->sx, it->sy});
    }
    // Must come after the loop, which reads the queue the shell is about to empty. Messages left
    // there would be collected again after the next frame.
    fw.runOtherProcesses();
}

// Writes one element of the frames list, with balls and icons in the world's own order. Posts
// cover the time since the previous snapshot, so the list is emptied once written.
void snapshot(writer& out, const world& w, std::vector<post>& posts) {
    out.open('{');
    out.integer("frameNo", w.frameNo);
    out.real("simTime", w.simTime);
    out.real("windForce", w.windForce);
    out.open("balls", '[');
    for (const ballRef& bp : w.balls) {
        const ball& b = *bp;
        out.open('{');
        out.real("x", b.x);
        out.real("y", b.y);
        out.real("vx", b.vx);
        out.real("vy", b.vy);
        out.real("r", b.r);
        out.integer("size", b.size);
        out.real("omega", b.omega);
        out.real("wx", b.wx);
        out.real("wy", b.wy);
        out.open("rot", '[');
        for (double v : b.rot.m) out.real(v);
        out.close(']');
        out.integer("sx", b.sx);
        out.integer("sy", b.sy);
        out.boolean("placed", b.placed);
        out.boolean("dragging", b.dragging);
        out.close('}');
    }
    out.close(']');
    out.open("icons", '[');
    for (const deskIcon& ic : w.desk.icons) {
        out.open('{');
        out.integer("idx", ic.idx);
        out.real("x", ic.x);
        out.real("y", ic.y);
        out.real("vx", ic.vx);
        out.real("vy", ic.vy);
        out.boolean("awake", ic.awake);
        out.boolean("moved", ic.moved);
        out.real("rest", ic.rest);
        out.integer("sx", ic.sx);
        out.integer("sy", ic.sy);
        out.close('}');
    }
    out.close(']');
    out.open("posts", '[');
    for (const post& p : posts) {
        out.open('[');
        out.integer(p.idx);
        out.integer(p.x);
        out.integer(p.y);
        out.close(']');
    }
    out.close(']');
    posts.clear();
    out.close('}');
}

int run(std::span<const std::string> argv) {
    const args a(argv, {"--scenario", "--frames", "--step-ms", "--every"});
    const std::string path = a.require("--scenario");
    const std::int64_t frames = a.integerIn("--frames", 1, 1, mostFrames);
    const double stepMs = a.number("--step-ms", 16);
    if (stepMs < 0 || stepMs > mostStepMs) {
        throw usageError{"--step-ms: " + a.get("--step-ms").value_or("") + " is outside 0..100000"};
    }
    // Whole nanoseconds keep the clock free of accumulating rounding error: 16 ms is 16,000,000
    // ns. A step of 0 is allowed and leaves the clock standing still.
    const std::int64_t stepNs = roundHalfAwayInt(stepMs * 1e6);
    const std::int64_t every = a.integerIn("--every", 0, 0, mostFrames);
    // Read before any output starts, so a refused scenario leaves nothing on stdout.
    const scenario s = readScenario(path);

    // Declared before the world and the shell, so it is destroyed after both of them.
    fake::fakeWin fw;
    fw.logCalls = false;
    fw.clockNs = 1'000'000'000;
    fw.workArea = s.workArea;
    fw.cursor = s.cursor;
    // The platform takes whole DPI while the world gets the exact factor below: a scale of 1.3
    // gives 124.8, rounded to 125, but w.dpiScale stays 1.3.
    fw.dpi = static_cast<std::uint32_t>(roundHalfAwayInt(96 * s.dpiScale));

    world w;
    initWorld(w);
    // tick takes no argument, so it has to find the world through this global.
    theWorld = &w;
    w.random.seed(static_cast<std::uint64_t>(win->wallClockNs()));
    // These follow initWorld so that the scenario's values replace the ones set there, and precede
    // addBalls, which sizes each ball by the scale.
    w.dpiScale = s.dpiScale;
    w.workArea = s.workArea;
    applySettings(w, s.settings);
    addBalls(w, s.balls);
    const std::unique_ptr<fake::fakeDesktop> shell = hostDesktop(fw, s.desktop);
    // Needs the shell already hosted to connect to, and the settings already applied, since they
    // may turn the icons off.
    if (w.iconsOn) w.desk.init();

    writer out;
    std::vector<post> posts;
    out.raw("{\"frames\":");
    out.open('[');
    for (std::int64_t f = 1; f <= frames; ++f) {
        fw.clockNs += stepNs;
        tick();
        fw.moves.clear();
        // Runs in every frame, not just those with a snapshot, so that posts from the frames in
        // between are reported by the next one.
        collectPosts(fw, shell.get(), w.desk, posts);
        // Without --every only the last frame is shown. With it only multiples count: 25 frames
        // with --every 10 show frames 10 and 20, and an interval longer than the run gives an
        // empty list.
        if (every > 0 ? f % every == 0 : f == frames) {
            snapshot(out, w, posts);
            out.flush();
        }
    }
    out.close(']');
    out.raw("}\n");
    out.flush();
    // The world is a local of this function, so the global must not keep pointing at it after the
    // return.
    theWorld = nullptr;
    // Output may still sit in the stdio buffer; a failed flush becomes exit status 1.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

const registration reg{"sim", "sim --scenario FILE.json [--frames N] [--step-ms MS] [--every K]", run};

}  // namespace
}  // namespace zibber::lab
