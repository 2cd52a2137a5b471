// zibber-lab bench: how long the toy's hot paths take on this machine, by one
// fixed method, single-threaded.
//
// Every figure comes from one case: a piece of work repeated. Each case first
// runs for a warm-up period (caches, branch predictors, page faults, the
// processor's clock), which also tells how many runs fill one repetition;
// then the cases of a group take their repetitions in turn, and each
// repetition gives one time per unit of work. A figure is the median of the
// repetitions, with their minimum and maximum as its spread. Time is the
// processor time of this process, so that waiting for a core on a busy
// machine does not count. Ratios between styles are taken from medians of
// the same run, so they stay meaningful when absolute speed wanders.

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <vector>

#include "app/lifecycle.h"
#include "app/tick.h"
#include "core/rounding.h"
#include "fakewin/fake_desktop.h"
#include "fakewin/fakewin.h"
#include "icons/icon_physics.h"
#include "lab.h"
#include "lab_world.h"
#include "look/pattern.h"
#include "menu/canvas.h"
#include "menu/layout.h"
#include "menu/masks.h"
#include "menu/paint.h"
#include "world/world.h"

namespace zibber::lab {
namespace {

using wallClock = std::chrono::steady_clock;
using json = nlohmann::ordered_json;

struct method {
    double warmUpMs;      // at least one run
    double repetitionMs;  // at least one run per repetition
    int repetitions;
};
constexpr method fullMethod{40, 20, 11};
constexpr method quickMethod{8, 4, 7};

// One figure: time per unit of work, in the unit the caller chose.
struct figure {
    double median = 0, min = 0, max = 0;
};

json toJson(const figure& f) { return {{"median", f.median}, {"min", f.min}, {"max", f.max}}; }

// Work is timed by the processor time of this process, not by the wall
// clock: on a machine shared with other work, the time the process waits for a
// core is not the cost of what it does. (What other processes do to the
// caches still shows.)
struct cpuClock {
    using time_point = std::clock_t;
    static time_point now() { return std::clock(); }
};
using clockType = cpuClock;

double msSince(cpuClock::time_point start) {
    return static_cast<double>(std::clock() - start) * 1000.0 / CLOCKS_PER_SEC;
}

double secondsSince(wallClock::time_point start) {
    return std::chrono::duration<double>(wallClock::now() - start).count();
}

// One piece of work to time. `run(n)` does n runs of it and returns the time
// they took in milliseconds (so that a case can leave its own preparation
// untimed); `units` is the work of one run and `scale` turns milliseconds per
// unit into the figure's unit.
struct benchCase {
    double units;
    double scale;
    std::function<double(std::int64_t)> run;
    std::int64_t runs = 1;  // per repetition, from the warm-up
    std::vector<double> each;
};

// Warms every case up, then takes the repetitions round-robin: repetition r
// of every case before repetition r + 1 of any, so that a burst of load from
// other processes falls on all the cases of a group alike and their ratios
// hold.
std::vector<figure> measureAll(const method& how, std::vector<benchCase>& cases) {
    for (benchCase& c : cases) {
        std::int64_t warmRuns = 0;
        double warmMs = 0;
        while (warmRuns == 0 || warmMs < how.warmUpMs) {
            warmMs += c.run(1);
            ++warmRuns;
        }
        const double perRun = warmMs / static_cast<double>(warmRuns);
        c.runs = std::max<std::int64_t>(1, truncInt(how.repetitionMs / std::max(perRun, 1e-6)));
    }
    for (int r = 0; r < how.repetitions; ++r) {
        for (benchCase& c : cases) {
            c.each.push_back(c.run(c.runs) / (static_cast<double>(c.runs) * c.units) * c.scale);
        }
    }
    std::vector<figure> out;
    for (benchCase& c : cases) {
        std::sort(c.each.begin(), c.each.end());
        out.push_back({c.each[c.each.size() / 2], c.each.front(), c.each.back()});
    }
    return out;
}

figure measure(const method& how, double units, double scale, const std::function<double(std::int64_t)>& run) {
    std::vector<benchCase> one{{units, scale, run, 1, {}}};
    return measureAll(how, one)[0];
}

// A fixed set of orientations that show every part of a pattern: turns about
// eight axes spread over the sphere, by angles spread over the circle.
std::vector<mat3> benchOrientations() {
    std::vector<mat3> rots;
    for (int k = 0; k < 8; ++k) {
        const double a = 0.9 * k + 0.3;
        rots.push_back(rotAxis(std::cos(a), std::sin(1.7 * a), std::cos(2.3 * a) + 0.2, 0.8 + 0.7 * k));
    }
    return rots;
}

struct drawFigures {
    std::int64_t visible = 0;
    std::int64_t orientations = 0;
    std::array<figure, patternCount> dither{}, smooth{};
    // Dither on, every draw at an orientation the ball has not had lately:
    // at the fixed ones, the processor learns each pixel's branches.
    std::array<figure, patternCount> turning{};
};

constexpr double drawRadius = 59;

// Orientations drawn at random from a fixed seed, handed out in turn, so many
// that no draw finds the one before it still in the processor's history.
class freshOrientations {
public:
    freshOrientations() {
        randomSource random;
        random.seed(46);
        for (mat3& m : pool_) m = randomRot(random);
    }
    const mat3& next() { return pool_[next_++ % pool_.size()]; }

private:
    std::array<mat3, 1024> pool_{};
    std::size_t next_ = 0;
};

drawFigures benchDraw(const method& how) {
    labWorld lab;
    world& w = lab.w;

    ball b;
    b.r = drawRadius;
    b.size = ballSizeFor(drawRadius, w.dpiScale);
    b.col = ballPalette[0];
    b.col2 = ballPalette[3];
    b.initSurface();
    drawFigures out;
    out.visible = std::count_if(b.maps.alphaA.begin(), b.maps.alphaA.end(), [](float a) { return a > 0; });
    const std::vector<mat3> rots = benchOrientations();
    out.orientations = static_cast<std::int64_t>(rots.size());
    const double units = static_cast<double>(out.visible * out.orientations);

    std::vector<benchCase> cases;
    for (std::int64_t style = 0; style < patternCount; ++style) {
        for (const bool dithered : {true, false}) {
            cases.push_back({units, 1e6, [&w, &b, &rots, style, dithered](std::int64_t n) {
                                 w.ditherOn = dithered;
                                 b.style = style;
                                 const auto start = clockType::now();
                                 for (std::int64_t i = 0; i < n; ++i) {
                                     for (const mat3& m : rots) {
                                         b.rot = m;
                                         b.draw();
                                     }
                                 }
                                 return msSince(start);
                             }, 1, {}});
        }
    }
    // As many draws per run as at the fixed orientations, each at a new one.
    freshOrientations fresh;
    for (std::int64_t style = 0; style < patternCount; ++style) {
        cases.push_back({units, 1e6, [&w, &b, &fresh, &rots, style](std::int64_t n) {
                             w.ditherOn = true;
                             b.style = style;
                             const auto start = clockType::now();
                             for (std::int64_t i = 0; i < n; ++i) {
                                 for (std::size_t k = 0; k < rots.size(); ++k) {
                                     b.rot = fresh.next();
                                     b.draw();
                                 }
                             }
                             return msSince(start);
                         }, 1, {}});
    }
    const std::vector<figure> figures = measureAll(how, cases);
    const auto styles = static_cast<std::size_t>(patternCount);
    for (std::size_t s = 0; s < styles; ++s) {
        out.dither[s] = figures[2 * s];
        out.smooth[s] = figures[2 * s + 1];
        out.turning[s] = figures[2 * styles + s];
    }
    b.freeSurface();
    return out;
}

struct typicalBallFigures {
    std::int64_t balls = 0;
    double minRadius = 0, maxRadius = 0;
    figure dither, smooth;  // us per ball
};

// A whole ball as the toy spawns it at 96 DPI (its radius, colours and
// orientation drawn by spawn itself), drawn at a new orientation each time.
// The styles are dealt round, each as often as the others, so that the mean
// is that of a style drawn at random without the luck of one seed's draws;
// every run draws each ball once.
typicalBallFigures benchTypicalBall(const method& how) {
    constexpr std::int64_t perStyle = 3;
    labWorld lab;
    world& w = lab.w;
    w.dpiScale = 1;
    w.random.seed(46);
    registerBallClass(w);
    for (std::int64_t i = 0; i < perStyle * patternCount; ++i) spawn(400, 300, 0, 0);
    if (w.balls.size() != static_cast<std::size_t>(perStyle * patternCount)) {
        throw usageError{"the stand-in did not take every spawned ball"};
    }
    typicalBallFigures out;
    out.balls = static_cast<std::int64_t>(w.balls.size());
    out.minRadius = w.balls[0]->r;
    out.maxRadius = w.balls[0]->r;
    for (std::size_t i = 0; i < w.balls.size(); ++i) {
        ball& b = *w.balls[i];
        b.style = static_cast<std::int64_t>(i) % patternCount;
        out.minRadius = std::min(out.minRadius, b.r);
        out.maxRadius = std::max(out.maxRadius, b.r);
    }
    freshOrientations fresh;
    std::vector<benchCase> cases;
    for (const bool dithered : {true, false}) {
        cases.push_back({static_cast<double>(out.balls), 1000, [&w, &fresh, dithered](std::int64_t n) {
                             w.ditherOn = dithered;
                             const auto start = clockType::now();
                             for (std::int64_t i = 0; i < n; ++i) {
                                 for (const ballRef& b : w.balls) {
                                     b->rot = fresh.next();
                                     b->draw();
                                 }
                             }
                             return msSince(start);
                         }, 1, {}});
    }
    const std::vector<figure> figures = measureAll(how, cases);
    out.dither = figures[0];
    out.smooth = figures[1];
    for (const ballRef& b : w.balls) b->freeSurface();
    return out;
}

figure benchInitSurface(const method& how, double radius) {
    labWorld lab;
    world& w = lab.w;
    ball b;
    b.r = radius;
    b.size = ballSizeFor(radius, w.dpiScale);
    b.initSurface();
    // As a resize does it: the old surface goes, the new one is made.
    const figure f = measure(how, 1, 1, [&](std::int64_t n) {
        const auto start = clockType::now();
        for (std::int64_t i = 0; i < n; ++i) {
            b.freeSurface();
            b.initSurface();
        }
        return msSince(start);
    });
    b.freeSurface();
    return f;
}

// 500 plain balls (so that no frame has anything to redraw) dropped over the
// work area with random speeds; after `settleFrames` frames of 16 ms they lie
// piled on the floor and still tumble about. Each repetition starts again
// from that moment and times the next frames. With `ownWorkOnly`, the window
// manager takes the frame's moves without keeping them, so that what is timed
// is the toy's own work and not the stand-in's bookkeeping of 500 windows.
// With `icons`, the stand-in also plays a desktop shell with 256 icons in a
// grid under the pile, connected; every icon is thrown up and sideways just
// before the saved moment, so all 256 are awake in the timed frames, and the
// positions posted to the shell are taken off its queue between repetitions.
figure benchTick(const method& how, bool ownWorkOnly, bool icons) {
    constexpr int ballCount = 500;
    constexpr int settleFrames = 90;
    constexpr int timedFrames = 30;
    constexpr std::int64_t stepNs = 16'000'000;

    labWorld lab;
    world& w = lab.w;
    fake::fakeWin& platform = lab.platform;
    w.iconsOn = icons;
    w.workArea = {0, 0, 1920, 1040};
    platform.workArea = w.workArea;
    std::unique_ptr<fake::fakeDesktop> shell;
    if (icons) {
        fake::desktopLayout layout;
        for (int i = 0; i < 256; ++i) {
            layout.items.push_back(point{20 + (i % 24) * 78, 30 + (i / 24) * 92});
        }
        shell = std::make_unique<fake::fakeDesktop>(platform, std::move(layout));
        w.desk.init();
        if (!w.desk.ok || w.desk.icons.size() != 256) throw usageError{"the stand-in's desktop did not connect"};
    }
    registerBallClass(w);

    randomSource random;
    for (int i = 0; i < ballCount; ++i) {
        auto b = std::make_shared<ball>();
        b->r = 18 + 16 * random.uniform();
        b->size = ballSizeFor(b->r, 1);
        b->x = 20 + (i % 25) * 75 + 10 * random.uniform();
        b->y = 10 + (i / 25) * 40.0;
        b->vx = 1200 * random.uniform() - 600;
        b->vy = 800 * random.uniform() - 400;
        b->omega = 6 * random.uniform() - 3;
        b->wx = 4 * random.uniform() - 2;
        b->wy = 4 * random.uniform() - 2;
        b->rot = randomRot(random);
        enlistBall(w, b);
    }
    win32 quickMoves = *win;
    if (ownWorkOnly) {
        quickMoves.BeginDeferWindowPos = [](std::int32_t) -> handle { return 1; };
        quickMoves.DeferWindowPos = [](handle batch, handle, handle, std::int32_t, std::int32_t, std::int32_t,
                                       std::int32_t, std::uint32_t) { return batch; };
        quickMoves.EndDeferWindowPos = [](handle) -> std::int32_t { return 1; };
        quickMoves.SetWindowPos = [](handle, handle, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                     std::uint32_t) -> std::int32_t { return 1; };
    }
    const win32* const standIn = win;
    auto frame = [&] {
        platform.clockNs += stepNs;
        tick();
        platform.moves.clear();
    };
    for (int f = 0; f < settleFrames; ++f) frame();
    if (icons) {
        wakeIcons(true);
        platform.runOtherProcesses();
    }

    // The moment every repetition starts from.
    std::vector<ball> kept;
    for (const ballRef& b : w.balls) kept.push_back(*b);
    const std::vector<ballRef> keptOrder = w.sortedBalls;
    const double keptWind = w.windForce;
    const double keptTime = w.simTime;
    const std::int64_t keptFrame = w.frameNo;
    const std::vector<deskIcon> keptIcons = w.desk.icons;
    const std::int64_t keptIconSend = w.lastIconSend;
    const std::int64_t keptClock = platform.clockNs;
    auto restore = [&] {
        for (std::size_t i = 0; i < kept.size(); ++i) *w.balls[i] = kept[i];
        w.sortedBalls = keptOrder;
        w.windForce = keptWind;
        w.simTime = keptTime;
        w.frameNo = keptFrame;
        w.desk.icons = keptIcons;
        w.lastIconSend = keptIconSend;
        if (icons) platform.runOtherProcesses();
        platform.clockNs = keptClock;
        w.lastTick = keptClock;
    };

    if (ownWorkOnly) win = &quickMoves;
    const figure f = measure(how, timedFrames, 1000, [&](std::int64_t n) {
        double ms = 0;
        for (std::int64_t i = 0; i < n; ++i) {
            restore();
            const auto start = clockType::now();
            for (int k = 0; k < timedFrames; ++k) frame();
            ms += msSince(start);
        }
        return ms;
    });
    win = standIn;
    return f;
}

struct menuFigures {
    figure paint, masks;
};

// One full repaint as a hover change makes it: every cell painted, the
// dither, then the mask's alpha; and the masks, made once per opening.
menuFigures benchMenu(const method& how, double dpiScale) {
    const menuLayout m = layoutMenu(dpiScale);
    const std::int64_t w = ceilInt(2 * m.g.pad + m.g.pw);
    const std::int64_t h = ceilInt(2 * m.g.pad + m.g.ph);
    menuFigures out;
    out.masks = measure(how, 1, 1, [&](std::int64_t n) {
        const auto start = clockType::now();
        for (std::int64_t i = 0; i < n; ++i) {
            const masks mk = buildMasks(w, h, m.g.pad, m.g.pw, m.g.ph, m.g.rad, m.g.s);
            if (mk.alpha.empty()) throw usageError{"no menu masks"};
        }
        return msSince(start);
    });
    const masks mk = buildMasks(w, h, m.g.pad, m.g.pw, m.g.ph, m.g.rad, m.g.s);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w * h));
    canvas cv{pixels, w, h};
    menuState st;
    st.gy = 1;
    st.on = {false, true, false, false, false, false, true, true};
    st.n = 3;
    std::int64_t hover = 0;
    out.paint = measure(how, 1, 1, [&](std::int64_t n) {
        const auto start = clockType::now();
        for (std::int64_t i = 0; i < n; ++i) {
            st.hover = 2 + hover++ % 8;  // one of the push buttons
            const std::vector<textItem> texts = paintMenu(cv, m.cells, mk, m.g, st);
            finalize(pixels, mk);
            if (texts.empty()) throw usageError{"the menu painted no texts"};
        }
        return msSince(start);
    });
    return out;
}

double medianOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int run(std::span<const std::string> argv) {
    const args a(argv, {}, {"--json", "--quick"});
    const bool asJson = a.has("--json");
    const method how = a.has("--quick") ? quickMethod : fullMethod;
    const auto started = wallClock::now();
    const auto cpuStarted = cpuClock::now();

    const drawFigures draw = benchDraw(how);
    const typicalBallFigures typical = benchTypicalBall(how);
    // How many such balls one frame's redraws have time for.
    const double budgetUs = static_cast<double>(redrawBudgetNs) / 1000;
    const double radii[] = {18, 62, 230};
    std::vector<figure> surfaces;
    for (double r : radii) surfaces.push_back(benchInitSurface(how, r));
    const figure tick500 = benchTick(how, false, false);
    const figure tick500Own = benchTick(how, true, false);
    const figure tickIcons = benchTick(how, false, true);
    const menuFigures menu1 = benchMenu(how, 1);
    const menuFigures menu2 = benchMenu(how, 2);

    // Each style against the plain style of the same look, and the summary
    // the targets speak of.
    struct look {
        const char* name;
        const std::array<figure, patternCount>& f;
        std::array<double, patternCount> ratio{};
        double medianRatio = 0, maxRatio = 0, maxNs = 0;
        std::int64_t slowest = 0;
    };
    look looks[] = {{"dither", draw.dither}, {"smooth", draw.smooth}};
    for (look& l : looks) {
        std::vector<double> ratios;
        for (std::size_t s = 0; s < l.f.size(); ++s) {
            l.ratio[s] = l.f[s].median / l.f[0].median;
            ratios.push_back(l.ratio[s]);
            if (l.ratio[s] > l.maxRatio) l.maxRatio = l.ratio[s];
            if (l.f[s].median > l.maxNs) {
                l.maxNs = l.f[s].median;
                l.slowest = static_cast<std::int64_t>(s);
            }
        }
        l.medianRatio = medianOf(ratios);
    }
    const double seconds = secondsSince(started);
    // How much of one core the run had: well below 1, the machine was busy.
    const double share = msSince(cpuStarted) / 1000 / seconds;

    if (asJson) {
        json doc;
        doc["method"] = {{"warmUpMs", how.warmUpMs},
                         {"repetitionMs", how.repetitionMs},
                         {"repetitions", how.repetitions},
                         {"clock", "processor time of the process"},
                         {"statistic", "median of the repetitions, min and max as the spread"}};
        json styles = json::array();
        for (std::size_t s = 0; s < draw.dither.size(); ++s) {
            json entry{{"style", s}};
            for (const look& l : looks) {
                json f = toJson(l.f[s]);
                f["ratio"] = l.ratio[s];
                entry[l.name] = f;
            }
            json turning = toJson(draw.turning[s]);
            turning["overFixed"] = draw.turning[s].median / draw.dither[s].median;
            entry["ditherTurning"] = turning;
            styles.push_back(entry);
        }
        json summary;
        for (const look& l : looks) {
            summary[l.name] = {{"medianRatio", l.medianRatio},
                               {"maxRatio", l.maxRatio},
                               {"maxNsPerPixel", l.maxNs},
                               {"slowestStyle", l.slowest}};
        }
        doc["draw"] = {{"unit", "ns per visible pixel"},
                       {"radius", drawRadius},
                       {"visiblePixels", draw.visible},
                       {"orientations", draw.orientations},
                       {"styles", styles},
                       {"summary", summary}};
        doc["typicalBall"] = {{"unit", "us per ball"},
                              {"dpiScale", 1},
                              {"balls", typical.balls},
                              {"radius", {{"min", typical.minRadius}, {"max", typical.maxRadius}}},
                              {"dither", toJson(typical.dither)},
                              {"smooth", toJson(typical.smooth)},
                              {"redrawBudgetUs", budgetUs},
                              {"perBudgetDither", budgetUs / typical.dither.median},
                              {"perBudgetSmooth", budgetUs / typical.smooth.median}};
        json surf = json::array();
        for (std::size_t i = 0; i < surfaces.size(); ++i) {
            surf.push_back({{"radius", radii[i]}, {"ms", toJson(surfaces[i])}});
        }
        doc["initSurface"] = surf;
        doc["tick"] = {{"unit", "us per frame"},
                       {"balls500", toJson(tick500)},
                       {"balls500OwnWork", toJson(tick500Own)},
                       {"balls500icons256", toJson(tickIcons)}};
        doc["menu"] = {{"unit", "ms"},
                       {"repaint1x", toJson(menu1.paint)},
                       {"repaint2x", toJson(menu2.paint)},
                       {"buildMasks1x", toJson(menu1.masks)},
                       {"buildMasks2x", toJson(menu2.masks)}};
        doc["seconds"] = seconds;
        doc["coreShare"] = share;
        std::printf("%s\n", doc.dump(2).c_str());
        return 0;
    }

    std::printf("draw, radius %g (%lld visible pixels), %lld orientations: ns per visible pixel, median [min..max]\n",
                drawRadius, static_cast<long long>(draw.visible), static_cast<long long>(draw.orientations));
    std::printf("%5s  %-26s %6s  %-26s %6s  %s\n", "style", "dither on", "ratio", "dither off", "ratio",
                "dither on, turning");
    auto cell = [](const figure& f) {
        char text[64];
        std::snprintf(text, sizeof text, "%7.2f [%.2f..%.2f]", f.median, f.min, f.max);
        return std::string(text);
    };
    for (std::size_t s = 0; s < draw.dither.size(); ++s) {
        std::printf("%5zu  %-26s %6.2f  %-26s %6.2f  %s\n", s, cell(draw.dither[s]).c_str(), looks[0].ratio[s],
                    cell(draw.smooth[s]).c_str(), looks[1].ratio[s], cell(draw.turning[s]).c_str());
    }
    for (const look& l : looks) {
        std::printf("dither %s: median style %.2f x plain, slowest %.2f x plain, at most %.2f ns (style %lld)\n",
                    l.name == std::string("dither") ? "on " : "off", l.medianRatio, l.maxRatio, l.maxNs,
                    static_cast<long long>(l.slowest));
    }
    std::printf("\na whole ball as spawned (%lld balls, radius %.1f to %.1f, the styles dealt round), each draw at a "
                "new orientation, us per ball:\n",
                static_cast<long long>(typical.balls), typical.minRadius, typical.maxRadius);
    std::printf("  dither on           %s  (%.0f in a redraw budget of %g us)\n", cell(typical.dither).c_str(),
                budgetUs / typical.dither.median, budgetUs);
    std::printf("  dither off          %s  (%.0f)\n", cell(typical.smooth).c_str(), budgetUs / typical.smooth.median);
    std::printf("\ninitSurface (with the freeSurface before it), ms:\n");
    for (std::size_t i = 0; i < surfaces.size(); ++i) {
        std::printf("  radius %3g  %s\n", radii[i], cell(surfaces[i]).c_str());
    }
    std::printf("\ntick, us per frame, redraws excluded:\n");
    std::printf("  500 balls           %s\n", cell(tick500).c_str());
    std::printf("    without the stand-in's bookkeeping of the moves %s\n", cell(tick500Own).c_str());
    std::printf("  + 256 awake icons   %s\n", cell(tickIcons).c_str());
    std::printf("\nmenu, ms:\n");
    std::printf("  repaint at 1x       %s\n", cell(menu1.paint).c_str());
    std::printf("  repaint at 2x       %s\n", cell(menu2.paint).c_str());
    std::printf("  buildMasks at 1x    %s\n", cell(menu1.masks).c_str());
    std::printf("  buildMasks at 2x    %s\n", cell(menu2.masks).c_str());
    std::printf("\n%.1f s, with %.0f %% of a core\n", seconds, 100 * share);
    return 0;
}

const registration reg{"bench", "bench [--json] [--quick]", run};

}  // namespace
}  // namespace zibber::lab
