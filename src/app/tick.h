// The frame: one step of the whole toy, run by the 8 ms thread timer.
#pragma once

#include <cstdint>

#include "platform/win32_api.h"

namespace zibber {

// A frame draws no more balls once its redraws have taken this long.
inline constexpr std::int64_t redrawBudgetNs = 5'000'000;

// One frame: time step, wind, hotkey, motion, collisions, icons, clamp,
// redraws within a budget, and one batch of window moves.
void tick();

// The thread timer's callback: runs one frame, returns 0.
lresult timerProc(handle hwnd, std::uint32_t message, wparam id, lparam time);

}  // namespace zibber
