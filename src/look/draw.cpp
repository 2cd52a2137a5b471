#include "look/draw.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "core/lanes.h"
#include "core/rounding.h"
#include "look/pattern.h"
#include "look/shading.h"

namespace zibber {

namespace {

// Also sends a NaN to 0, so that no pixel byte is ever made from one.
inline double clamp01(double v) { return std::min(1.0, std::max(0.0, v)); }
// The same for two pixels at once: min and max of lanes are std::min and std::max lane by lane.
inline lanes clamp01(lanes v) { return min(lanes(1.0), max(lanes(0.0), v)); }

inline std::uint32_t channelByte(double v) { return static_cast<std::uint32_t>(truncInt(255 * v)); }

// Steps between the dither's levels per unit of a channel, at least 1.
constexpr double levels = std::max(1.0, static_cast<double>(ditherLevels - 1));

// The dithered channel bytes of an opaque pixel, by level.
constexpr std::array<std::uint32_t, 5> levelBytes = [] {
    std::array<std::uint32_t, 5> bytes{};
    for (std::size_t l = 0; l < bytes.size(); ++l) {
        bytes[l] = static_cast<std::uint32_t>(255 * (static_cast<double>(l) / levels * 1.0));
    }
    return bytes;
}();

// The words of opaque pixels of the dither, by their levels (red * 25 + green * 5 + blue).
constexpr std::size_t levelCount = levelBytes.size();
static_assert(levels + 1 == levelCount);
constexpr std::array<std::uint32_t, levelCount * levelCount * levelCount> opaqueWords = [] {
    std::array<std::uint32_t, levelCount * levelCount * levelCount> words{};
    for (std::size_t i = 0; i < words.size(); ++i) {
        words[i] = 0xFF000000u | levelBytes[i / (levelCount * levelCount)] << 16 |
                   levelBytes[i / levelCount % levelCount] << 8 | levelBytes[i % levelCount];
    }
    return words;
}();

// How far from a whole number the last value before a channel's truncation
// must lie for an estimated colour to give the exact colour's byte. An
// estimate is within colourEstimateError of the colour; the light multiplies
// that by at most 1.18 and the packing by 255 or the dither by 4, which with
// the rounding of a few operations stays far below this.
constexpr double byteMargin = 1e-6;

// Whether the values q in [0, 256) of two pixels, the last before a
// truncation, lie clear of whole numbers by the margin, so that an estimate
// of each truncates as the exact value does: bit k set where lane k is clear.
inline unsigned clearOfWhole(lanes q) {
    return lessMask(absOf(q - truncated(q) - 0.5), lanes(0.5 - byteMargin));
}

// The same, for the lights v of a channel (before its clamp) that the clamp
// may decide instead: where it is clamped with room to spare, the byte is
// that of 0 or 1 whatever the estimate. (With the dither the thresholds keep
// even clamped channels clear of whole numbers.)
inline unsigned clampedOrClear(lanes v, lanes q) {
    return lessMask(lanes(1 + byteMargin), v) | lessMask(v, lanes(-byteMargin)) | clearOfWhole(q);
}

// The last value before a channel's truncation, for one pixel or two: with
// the dither its level (tOrAv the threshold), without it its premultiplied
// byte (tOrAv the alpha).
template <bool dithered, class V>
V lastValue(V c, V s, V h, V tOrAv) {
    const V light = clamp01(c * s + h);
    if constexpr (dithered) {
        return light * levels + tOrAv;
    } else {
        return 255 * (light * tOrAv);
    }
}

// A pixel of the dither with an alpha other than 1, which only a rim pixel
// ever has before it is made whole. (Kept out of the common path.)
std::uint32_t partialLevels(double av, std::int64_t lr, std::int64_t lg, std::int64_t lb) {
    return channelByte(av) << 24 | channelByte(static_cast<double>(lr) / levels * av) << 16 |
           channelByte(static_cast<double>(lg) / levels * av) << 8 |
           channelByte(static_cast<double>(lb) / levels * av);
}

// A visible pixel (av > 0, with the dither av >= 1) from its channels' last values.
template <bool dithered>
inline std::uint32_t packed(double av, const double (&q)[3]) {
    if constexpr (dithered) {
        // The channels lie in [0, 1] and t in (0, 1): the values are
        // never negative, so truncation is their floor, and the level
        // is one of 0 to 4.
        const std::int64_t lr = truncInt(q[0]);
        const std::int64_t lg = truncInt(q[1]);
        const std::int64_t lb = truncInt(q[2]);
        if (av != 1) return partialLevels(av, lr, lg, lb);
        return 0xFF000000u | levelBytes[static_cast<std::size_t>(lr)] << 16 |
               levelBytes[static_cast<std::size_t>(lg)] << 8 | levelBytes[static_cast<std::size_t>(lb)];
    } else {
        // channelByte(light * av), the premultiplied channel.
        return channelByte(av) << 24 | static_cast<std::uint32_t>(truncInt(q[0])) << 16 |
               static_cast<std::uint32_t>(truncInt(q[1])) << 8 | static_cast<std::uint32_t>(truncInt(q[2]));
    }
}

// One variant per combination of the retro look and the plain style, so that
// the per-pixel loop carries neither test: plain balls never rotate a normal
// nor ask for a pattern, and without the dither no threshold is looked up.
// Styles whose runs estimate colours get a variant of their own that checks
// each estimated pixel's bytes.
//
// A row is drawn in three passes over the part of it between its first and
// last covered pixels: the normals turned into the ball's own coordinates,
// the pattern's colours for all of them in one run (so that the noise styles
// can share cells between neighbours), then light, dither and packing. The
// pattern may be asked about a pixel that ends up transparent; it is a pure
// function, so that changes nothing.
template <bool dithered, bool plain, bool estimating>
void drawPixels(const ballAppearance& b, const shadingMaps& maps, std::int64_t blockSize, std::uint32_t* out) {
    const std::int64_t n = b.size;
    const auto width = static_cast<std::size_t>(n);
    const float* alpha = maps.alphaA.data();
    const float* normals = maps.nrm.data();
    const float* shade = maps.shade.data();
    const float* spec = maps.spec.data();
    const mat3 m = b.rot;
    const colour col = b.col;
    const colour col2 = b.col2;

    // Each threshold covers a block of blockSize by blockSize pixels; the
    // matrix repeats every 8 blocks, from the surface's top-left pixel.
    std::vector<std::uint8_t> matrixColumn;
    if constexpr (dithered) {
        matrixColumn.resize(width);
        for (std::int64_t j = 0; j < n; ++j) matrixColumn[static_cast<std::size_t>(j)] =
            static_cast<std::uint8_t>((j / blockSize) % 8);
    }
    patternMemo memo;
    // The cellular styles' blocks of cells, kept for the whole ball. (Only
    // the entries' keys need a value at first.)
    std::unique_ptr<cellularBlockCache> blocks;
    if (!plain && patternKeepsCellBlocks(b.style)) {
        blocks = std::make_unique_for_overwrite<cellularBlockCache>();
        memo.blocks = blocks.get();
    }
    const patternRun run = patternRunFor(b.style);
    // Each coordinate's row has room for one more value: a pair that is one
    // pixel stores two.
    const std::size_t stride = width + 1;
    std::vector<double> coords;
    std::vector<colour> colours;
    // bool is not a vector's element type here: its elements must be addressable.
    std::unique_ptr<bool[]> estimated;
    if constexpr (!plain) {
        coords.resize(3 * stride);
        colours.resize(width);
    }
    if constexpr (estimating) estimated = std::make_unique<bool[]>(width);

    for (std::int64_t i = 0; i < n; ++i) {
        const auto rowStart = static_cast<std::size_t>(i * n);
        const float* a = alpha + rowStart;
        std::uint32_t* o = out + rowStart;
        std::size_t first = 0, end = width;
        while (first < end && a[first] <= 0) o[first++] = 0;
        while (end > first && a[end - 1] <= 0) o[--end] = 0;
        if (first == end) continue;
        const double* thresholds = &bayer[static_cast<std::size_t>(8 * ((i / blockSize) % 8))];

        // The pixels go by pairs, (j, k) with k = j + 1, or k = j for the
        // last pixel of a row with an odd count, which is then done twice.
        if constexpr (!plain) {
            // Into the ball's own coordinates: the transpose of rot.
            double* xs = coords.data();
            double* ys = xs + stride;
            double* zs = ys + stride;
            const float* nr = normals + 3 * rowStart;
            for (std::size_t j = first; j < end; j += 2) {
                const std::size_t k = std::min(j + 1, end - 1);
                const lanes nx(nr[3 * j], nr[3 * k]);
                const lanes ny(nr[3 * j + 1], nr[3 * k + 1]);
                const lanes nz(nr[3 * j + 2], nr[3 * k + 2]);
                (m[0] * nx + m[3] * ny + m[6] * nz).store(xs + (j - first));
                (m[1] * nx + m[4] * ny + m[7] * nz).store(ys + (j - first));
                (m[2] * nx + m[5] * ny + m[8] * nz).store(zs + (j - first));
            }
            run(memo, xs, ys, zs, end - first, col, col2, colours.data(), estimated.get());
        }

        for (std::size_t j = first; j < end; j += 2) {
            const std::size_t k = std::min(j + 1, end - 1);
            const std::size_t pair[2] = {j, k};
            const lanes avs(a[j], a[k]);
            const lanes ts = dithered ? lanes(thresholds[matrixColumn[j]], thresholds[matrixColumn[k]]) : lanes(0.0);
            const lanes ss(shade[rowStart + j], shade[rowStart + k]);
            const lanes hs(spec[rowStart + j], spec[rowStart + k]);
            const colour& c0 = plain ? col : colours[j - first];
            const colour& c1 = plain ? col : colours[k - first];
            lanes ql[3];
            for (int ch = 0; ch < 3; ++ch) ql[ch] = lastValue<dithered>(lanes(c0[ch], c1[ch]), ss, hs, dithered ? ts : avs);

            // The common case, both pixels whole (with the dither opaque,
            // without it visible) and their colours certain: their words
            // straight from the lanes, as the pixel by pixel way below.
            unsigned uncertain = 0;
            if constexpr (estimating) {
                unsigned clear = 3;
                for (int ch = 0; ch < 3; ++ch) {
                    const lanes v = lanes(c0[ch], c1[ch]) * ss + hs;
                    clear &= dithered ? clearOfWhole(ql[ch]) : clampedOrClear(v, ql[ch]);
                }
                uncertain = ((estimated[j - first] ? 1u : 0u) | (estimated[k - first] ? 2u : 0u)) & ~clear;
            }
            if constexpr (dithered) {
                if (equalMask(avs, lanes(1.0)) == 3 && uncertain == 0) {
                    constexpr auto count = static_cast<double>(levelCount);
                    const wholePair w = truncWholes((truncated(ql[0]) * count + truncated(ql[1])) * count + truncated(ql[2]));
                    o[k] = opaqueWords[static_cast<std::size_t>(w.second)];
                    o[j] = opaqueWords[static_cast<std::size_t>(w.first)];
                    continue;
                }
            } else {
                // (With av at most 1 each channel's byte is below 256, so adding is or-ing.)
                if ((lessMask(lanes(0.0), avs) & ~lessMask(lanes(1.0), avs)) == 3 && uncertain == 0) {
                    const wholePair rgb = truncWholes((truncated(ql[0]) * 256 + truncated(ql[1])) * 256 + truncated(ql[2]));
                    const wholePair alphaBytes = truncWholes(255 * avs);
                    o[k] = static_cast<std::uint32_t>(alphaBytes.second) << 24 | static_cast<std::uint32_t>(rgb.second);
                    o[j] = static_cast<std::uint32_t>(alphaBytes.first) << 24 | static_cast<std::uint32_t>(rgb.first);
                    continue;
                }
            }
            // The channels' last values before truncation, by channel then pixel.
            double qs[3][2];
            for (int ch = 0; ch < 3; ++ch) ql[ch].store(qs[ch]);

            for (int p = 0; p < 2; ++p) {
                const std::size_t jp = pair[p];
                double av = a[jp];
                const double t = p == 0 ? ts.first() : ts.second();
                double q[3] = {qs[0][p], qs[1][p], qs[2][p]};
                if (av <= 0) {
                    o[jp] = 0;
                    continue;
                }
                if constexpr (dithered) {
                    // Hard edges: a rim pixel is either fully there or not at all.
                    if (av < 1) {
                        if (av > t) {
                            av = 1;
                        } else {
                            o[jp] = 0;
                            continue;
                        }
                    }
                }
                if constexpr (estimating) {
                    // An estimated colour that the pair's test found too near
                    // a truncation gives way to the exact one.
                    if ((uncertain >> p) & 1u) {
                        const double s = shade[rowStart + jp];
                        const double h = spec[rowStart + jp];
                        const colour exact = patternColor(b.style, coords[jp - first], coords[stride + jp - first],
                                                          coords[2 * stride + jp - first], col, col2);
                        for (int ch = 0; ch < 3; ++ch) q[ch] = lastValue<dithered>(exact[ch], s, h, dithered ? t : av);
                    }
                }
                o[jp] = packed<dithered>(av, q);
            }
        }
    }
}

}  // namespace

std::int64_t ditherBlockSize(double dpiScale) { return 2 * truncInt(std::max(1.0, roundHalfAway(dpiScale))); }

void drawBall(const ballAppearance& look, const shadingMaps& maps, ditherSetting dither, std::span<std::uint32_t> out) {
    const std::int64_t n = look.size;
    const auto count = static_cast<std::size_t>(n > 0 ? n * n : 0);
    if (count == 0 || out.size() != count || maps.alphaA.size() != count || maps.shade.size() != count ||
        maps.spec.size() != count || maps.nrm.size() != 3 * count) {
        return;
    }

    const std::int64_t blockSize = dither.blockSize;
    std::uint32_t* const px = out.data();
    const bool plain = look.style == 0;
    const bool estimating = patternEstimates(look.style);
    if (dither.on) {
        plain        ? drawPixels<true, true, false>(look, maps, blockSize, px)
        : estimating ? drawPixels<true, false, true>(look, maps, blockSize, px)
                     : drawPixels<true, false, false>(look, maps, blockSize, px);
    } else {
        plain        ? drawPixels<false, true, false>(look, maps, blockSize, px)
        : estimating ? drawPixels<false, false, true>(look, maps, blockSize, px)
                     : drawPixels<false, false, false>(look, maps, blockSize, px);
    }
}

}  // namespace zibber
