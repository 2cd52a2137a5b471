// The desktop icons as small physical bodies: they sleep where they stand
// until a ball or a hard-hit neighbour disturbs them, then fall with the
// balls' gravity, bounce, and settle wherever they land. They go home only
// when the connection is restored.
#pragma once

#include <cstdint>

namespace zibber {

// One connected icon. Positions are the list view's item positions (client
// coordinates of the list view, the top-left of the icon's cell).
struct deskIcon {
    std::int64_t idx = 0;  // list-view item index
    double hx = 0, hy = 0;  // home: where it stood when connecting; never changes
    double x = 0, y = 0;
    double vx = 0, vy = 0;  // px/s, y downward
    bool awake = false;     // simulated this frame
    bool moved = false;     // disturbed at least once since connecting
    double rest = 0;        // seconds spent below the sleep speed while awake
    std::int64_t sx = 0, sy = 0;  // position last posted to the list view
};

// One step of the icons (dt after slow motion). Does nothing while the icons
// are off or not connected.
void stepIcons(double dt);

// Wakes the icons after a gravity change (kick false: only those already
// disturbed) or throws every icon up and sideways (kick true).
void wakeIcons(bool kick);

}  // namespace zibber
