// The counting side of the frame's hooks (app/frame_stats.h), linked only into
// the build made to measure the frame. Once a second, at the end of a frame,
// one line of JSON with that second's counts is appended to the file named by
// the environment variable ZIBBER_FRAME_STATS (nothing is written without
// it):
//   {"ms": <wall time the counts cover>, "frames": N, "balls": N,
//    "frameMs": <time inside frames>, "drawMs": .., "draws": N,
//    "presentMs": .., "presents": N, "moveMs": .., "moves": <windows moved>}
// The toy's own work is frameMs less the other three; the wall time outside
// the frames is the wait for the timer and the handling of other messages.
#include "app/frame_stats.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "platform/win32_api.h"
#include "world/world.h"

namespace zibber::frameStats {

namespace {

constexpr std::int64_t reportEveryNs = 1'000'000'000;
constexpr std::size_t phaseCount = 3;

struct tally {
    std::int64_t since = -1;  // monotonic ns of the first frame counted
    std::int64_t frames = 0;
    std::int64_t frameNs = 0;
    std::array<std::int64_t, phaseCount> ns{};
    std::array<std::int64_t, phaseCount> items{};
};

tally counts;

std::FILE* output() {
    static std::FILE* const file = [] {
        const char* path = std::getenv("ZIBBER_FRAME_STATS");
        return path && *path ? std::fopen(path, "a") : nullptr;
    }();
    return file;
}

double ms(std::int64_t ns) { return static_cast<double>(ns) / 1e6; }

void report(std::int64_t now) {
    std::FILE* out = output();
    if (!out) return;
    const auto at = [](phase p) { return static_cast<std::size_t>(p); };
    std::fprintf(out,
                 "{\"ms\": %.3f, \"frames\": %lld, \"balls\": %lld, \"frameMs\": %.3f, \"drawMs\": %.3f, "
                 "\"draws\": %lld, \"presentMs\": %.3f, \"presents\": %lld, \"moveMs\": %.3f, \"moves\": %lld}\n",
                 ms(now - counts.since), static_cast<long long>(counts.frames),
                 static_cast<long long>(theWorld ? theWorld->balls.size() : 0), ms(counts.frameNs),
                 ms(counts.ns[at(phase::draw)]), static_cast<long long>(counts.items[at(phase::draw)]),
                 ms(counts.ns[at(phase::present)]), static_cast<long long>(counts.items[at(phase::present)]),
                 ms(counts.ns[at(phase::move)]), static_cast<long long>(counts.items[at(phase::move)]));
    std::fflush(out);
}

}  // namespace

wholeFrame::wholeFrame() : start_(win->monotonicNs()) {
    if (counts.since < 0) counts.since = start_;
}

wholeFrame::~wholeFrame() {
    const std::int64_t end = win->monotonicNs();
    counts.frames += 1;
    counts.frameNs += end - start_;
    if (end - counts.since >= reportEveryNs) {
        report(end);
        counts = tally{};
        counts.since = end;
    }
}

timed::timed(phase p, std::int64_t items) : phase_(p), items_(items), start_(win->monotonicNs()) {}

timed::~timed() {
    const auto at = static_cast<std::size_t>(phase_);
    counts.ns[at] += win->monotonicNs() - start_;
    counts.items[at] += items_;
}

}  // namespace zibber::frameStats
