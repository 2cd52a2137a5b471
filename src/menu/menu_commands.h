// The commands behind the menu's items: new balls, the clicked ball's size,
// pattern and colours, gravity, the on/off settings, shaking, popping, the
// desktop icons, the dither and quitting.
#pragma once

#include <array>
#include <cstdint>

#include "menu/command_table.h"
#include "world/world.h"

namespace zibber {

// Carries out command `id` (1..25; anything else does nothing) for `target`,
// the ball the menu was opened on, or none. Commands about one ball do
// nothing without it.
void execCommand(std::int64_t id, const ballRef& target);

// Whether the menu stays open (and shows the new state) after command `id`.
bool staysOpenAfter(std::int64_t id);

// What the switches show of the world, by setting.
std::array<bool, settingCount> settingsShown(const world& w);

}  // namespace zibber
