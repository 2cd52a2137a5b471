// The pattern styles of a ball: the colour of its surface, before
// lighting, at a point given in the ball's own coordinates, so the pattern
// turns with the ball.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/colour.h"
#include "look/noise.h"

namespace zibber {

// Colours some styles share with their own: a soft white and an ink black.
inline constexpr colour patWhite = {0.97, 0.97, 0.97};
inline constexpr colour patInk = {0.05, 0.05, 0.07};

// The number of styles; a ball's style lies in [0, patternCount).
inline constexpr std::int64_t patternCount = 38;

// The colour of style `style` at the point (x, y, z) of the unit sphere (x
// right, y down, z toward the viewer when the ball is unrotated), for a ball
// of colours col and col2. Style 0 (plain) and any number outside 1 to
// patternCount - 1 give col. Some results exceed 1 (glowing styles); the
// caller clamps after lighting. Pure: no heap, no state; called once per visible pixel.
colour patternColor(std::int64_t style, double x, double y, double z, const colour& col, const colour& col2);

// What the points of one run share: the noise styles' memos. A fresh one is
// empty; it may be kept across runs of the same style.
struct patternMemo {
    vnoiseMemo octave[3];
    cellularMemo cells;
    // Where the cellular styles' runs keep the feature points of blocks of
    // cells met before, if anywhere.
    cellularBlockCache* blocks = nullptr;
    featureMemo feature;
    // The cells between a style's lines where the last point lay, or -1.
    int lineHint[2] = {-1, -1};
};

// The colours of n points of one style at once: out[i] is patternColor of
// (x[i], y[i], z[i]), bit for bit, unless the run sets estimated[i]: then
// out[i] lies within colourEstimateError of it in every channel. (Some styles
// blend by sines; a sine is estimated at a fraction of the library's cost, and
// a pixel's bytes hardly ever depend on the last bits of its colour, so the
// caller asks patternColor only where they might.) A run that never estimates
// leaves `estimated` alone. Neighbouring points in a row share noise cells,
// which the memo remembers.
using patternRun = void (*)(patternMemo& memo, const double* x, const double* y, const double* z, std::size_t n,
                            const colour& col, const colour& col2, colour* out, bool* estimated);
patternRun patternRunFor(std::int64_t style);

// Whether the run of a style ever estimates a colour.
bool patternEstimates(std::int64_t style);

// Whether the runs of a style use a patternMemo's `blocks`.
bool patternKeepsCellBlocks(std::int64_t style);

inline constexpr double colourEstimateError = 1e-10;

}  // namespace zibber
