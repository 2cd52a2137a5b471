// What a build made to measure the frame counts of it: frames, and the time
// spent drawing balls, presenting them and moving their windows; the rest of
// a frame is the toy's own work. Once a second that build writes the last
// second's counts out (tests/e2e/frame_stats.cpp). In every other build these
// hooks are empty and cost nothing.
#pragma once

#include <cstdint>

namespace zibber::frameStats {

enum class phase { draw, present, move };

#if defined(ZIBBER_FRAME_STATS)

// Lives for one whole frame.
class wholeFrame {
public:
    wholeFrame();
    ~wholeFrame();
    wholeFrame(const wholeFrame&) = delete;
    wholeFrame& operator=(const wholeFrame&) = delete;

private:
    std::int64_t start_;
};

// Lives while the frame does `items` things of one phase.
class timed {
public:
    explicit timed(phase p, std::int64_t items = 1);
    ~timed();
    timed(const timed&) = delete;
    timed& operator=(const timed&) = delete;

private:
    phase phase_;
    std::int64_t items_;
    std::int64_t start_;
};

#else

class wholeFrame {
public:
    wholeFrame() {}
};

class timed {
public:
    explicit timed(phase, std::int64_t = 1) {}
};

#endif

}  // namespace zibber::frameStats
