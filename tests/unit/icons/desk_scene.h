// A fresh world on the stand-in, with the desktop shell in another process.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "fakewin/fake_desktop.h"
#include "fakewin/fakewin.h"
#include "world/world.h"

namespace zibber::testing {

struct deskScene {
    fake::fakeWin fw;
    world w;
    std::unique_ptr<fake::fakeDesktop> shell;

    explicit deskScene(fake::desktopLayout layout = withItems({{0, 0}, {0, 75}, {0, 150}}), double dpiScale = 1.0) {
        initWorld(w);
        w.dpiScale = dpiScale;
        w.workArea = fw.workArea;
        theWorld = &w;
        shell = std::make_unique<fake::fakeDesktop>(fw, std::move(layout));
    }
    ~deskScene() { theWorld = nullptr; }
    deskScene(const deskScene&) = delete;
    deskScene& operator=(const deskScene&) = delete;

    static fake::desktopLayout withItems(std::vector<point> items) {
        fake::desktopLayout l;
        l.items = std::move(items);
        return l;
    }

    // Connects, then forgets the calls made so far.
    void connect() {
        w.desk.init();
        fw.calls.clear();
        fw.callCounts.clear();
    }

    // Every connected icon knocked far from home, as a lively session leaves
    // them, noted as sent as the icons' physics notes it; the list view
    // takes the moves, which later takePosts calls no longer report.
    void scatter() {
        for (deskIcon& ic : w.desk.icons) {
            ic.sx = 1000 + ic.idx * 10;
            ic.sy = 700;
            w.desk.setPos(ic.idx, ic.sx, ic.sy);
        }
        takePosts();
    }

    // The positions the list view has taken since the last look, as (index,
    // x, y) decoded as it decodes them, after letting it take what is posted.
    std::vector<std::array<std::int64_t, 3>> takePosts() {
        fw.runPending();
        std::vector<std::array<std::int64_t, 3>> posts;
        for (; seen < shell->handled.size(); ++seen) {
            const msg& m = shell->handled[seen];
            if (m.Message != LVM_SETITEMPOSITION) continue;
            posts.push_back({static_cast<std::int64_t>(m.WParam), static_cast<std::int16_t>(m.LParam & 0xFFFF),
                             static_cast<std::int16_t>((m.LParam >> 16) & 0xFFFF)});
        }
        return posts;
    }
    std::size_t seen = 0;
};

}  // namespace zibber::testing
