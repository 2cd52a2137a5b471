#include "menu/menu_commands.h"

#include <cmath>
#include <vector>

#include "app/ball_window.h"
#include "app/lifecycle.h"
#include "icons/icon_physics.h"
#include "look/pattern.h"
#include "physics/motion.h"
#include "platform/surfaces.h"

namespace zibber {

namespace {

// Work-area coordinates are 32-bit; their sums and differences wrap as 32-bit
// integers do before they become doubles.
std::int32_t wrap32(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

// Where a ball goes when there is no ball to start from: the middle of the
// work area, a third of the way down.
void defaultPosition(const rect& wa, double& x, double& y) {
    x = 0.5 * wrap32(std::int64_t{wa.L} + wa.R);
    y = static_cast<double>(wrap32(std::int64_t{wa.T} + wa.B)) / 3;
}

// `count` balls at random corners across the work area, keeping 200 px clear
// of its right edge; `drop` turns a uniform draw and the work area's height
// into the distance below its top.
template <class Drop>
void rain(world& w, int count, double launchScale, Drop drop) {
    const rect wa = w.workArea;
    const double width = wrap32(std::int64_t{wrap32(std::int64_t{wa.R} - wa.L)} - 200);
    const double height = wrap32(std::int64_t{wa.B} - wa.T);
    for (int i = 0; i < count; ++i) {
        const double u = w.random.uniform();
        const double u2 = w.random.uniform();
        const double x = u * width + wa.L;
        const double y = drop(u2, height) + wa.T;
        auto [vx, vy] = randomLaunch(launchScale);
        spawn(x, y, vx, vy);
    }
}

void setGravity(world& w, double gx, double gy) {
    w.gravX = gx;
    w.gravY = gy;
    wakeIcons(false);
}

}  // namespace

bool staysOpenAfter(std::int64_t id) { return commandInfoOf(id).staysOpen; }

std::array<bool, settingCount> settingsShown(const world& w) {
    std::array<bool, settingCount> on{};
    const auto set = [&](setting s, bool value) { on[static_cast<std::size_t>(s)] = value; };
    set(setting::magnet, w.magnetOn);
    set(setting::collide, w.collideOn);
    set(setting::bouncy, w.bouncyOn);
    set(setting::slowMo, w.slowMo);
    set(setting::frozen, w.frozen);
    set(setting::wind, w.windOn);
    set(setting::icons, w.iconsOn);
    set(setting::dither, w.ditherOn);
    return on;
}

void execCommand(std::int64_t id, const ballRef& liveOrGone) {
    world& w = *theWorld;
    const double d = w.dpiScale;
    // A ball removed since it was chosen is no target: acting on it would
    // rebuild the surface of a ball nobody frees any more.
    const auto found = liveOrGone ? w.ballByHwnd.find(liveOrGone->hwnd) : w.ballByHwnd.end();
    const ballRef target = found != w.ballByHwnd.end() && found->second == liveOrGone ? liveOrGone : nullptr;
    const commandInfo& info = commandInfoOf(id);
    switch (info.id) {
    case command::newBall: {
        double x = 0, y = 0;
        if (target) {
            x = target->x;
            y = target->y;
        } else {
            defaultPosition(w.workArea, x, y);
        }
        auto [vx, vy] = randomLaunch(1);
        spawn(x, y, vx, vy);
        break;
    }
    case command::addFive:  // in the upper third
        rain(w, 5, 1, [](double u, double height) { return u * height / 3; });
        break;
    case command::smaller:
        if (target) target->setRadius(target->r / 1.25);
        break;
    case command::bigger:
        if (target) target->setRadius(target->r * 1.25);
        break;
    case command::style:
        if (target) {
            target->style = (target->style + 1) % patternCount;
            target->draw();
            presentLayered(target->hwnd, target->memDC, target->size, target->size);
        }
        break;
    case command::recolor:
        if (target) target->recolor();
        break;
    case command::gravityDown:
    case command::gravityUp:
    case command::gravityLeft:
    case command::gravityRight:
        setGravity(w, info.gravX, info.gravY);
        break;
    case command::zeroGravity:  // resting balls start to float
        setGravity(w, info.gravX, info.gravY);
        for (const ballRef& b : w.balls) {
            if (std::sqrt(b->vx * b->vx + b->vy * b->vy) < 100 * d) {
                auto [vx, vy] = randomLaunch(0.5);
                b->vx = vx;
                b->vy = vy;
            }
        }
        break;
    case command::magnet:
        w.magnetOn = !w.magnetOn;
        break;
    case command::collide:
        w.collideOn = !w.collideOn;
        break;
    case command::shakeAll:
        wakeIcons(true);
        for (const ballRef& b : w.balls) {
            const double u = w.random.uniform();
            b->vx += (2 * u - 1) * 2200 * d;
            const double u2 = w.random.uniform();
            b->vy -= (1800 * u2 + 900) * d;
        }
        break;
    case command::popBall:
        if (target) removeBall(target);
        break;
    case command::popOthers: {  // removal reshapes `balls`, so walk a copy
        const std::vector<ballRef> all = w.balls;
        for (const ballRef& b : all) {
            if (b != target) removeBall(b);
        }
        break;
    }
    case command::clone: {
        double x = 0, y = 0;
        if (target) {
            x = target->x + 12 * d;
            y = target->y + 12 * d;
        } else {
            defaultPosition(w.workArea, x, y);
        }
        const std::size_t before = w.balls.size();
        auto [vx, vy] = randomLaunch(0.6);
        spawn(x, y, vx, vy);
        if (target && w.balls.size() > before) {
            const ballRef& copy = w.balls.back();
            copy->col = target->col;
            copy->col2 = target->col2;
            copy->style = target->style;
            copy->setRadius(target->r);
        }
        break;
    }
    case command::addTwenty:  // in the upper quarter
        rain(w, 20, 0.6, [](double u, double height) { return u * height * 0.25; });
        break;
    case command::bouncy:
        w.bouncyOn = !w.bouncyOn;
        break;
    case command::slowMo:
        w.slowMo = !w.slowMo;
        break;
    case command::freeze:
        w.frozen = !w.frozen;
        break;
    case command::wind:
        w.windOn = !w.windOn;
        break;
    case command::desktopIcons: {  // connect afresh or send them home
        const bool wasOn = w.iconsOn;
        w.iconsOn = !wasOn;
        if (wasOn) {
            w.desk.restore();
        } else {
            w.desk.init();
        }
        break;
    }
    case command::quit:
        win->PostQuitMessage(0);
        break;
    case command::dither:
        toggleDither();
        break;
    case command::none:
        break;
    }
}

}  // namespace zibber
