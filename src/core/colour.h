// Colours of the balls and the patterns: red, green, blue, each on 0..1.
#pragma once

#include <array>

namespace zibber {

using colour = std::array<double, 3>;

// The palette new and recoloured balls take their colours from; the menu
// painters read it too.
inline constexpr std::array<colour, 8> ballPalette = {{
    {0.93, 0.26, 0.28},
    {0.98, 0.62, 0.15},
    {0.96, 0.82, 0.18},
    {0.25, 0.78, 0.42},
    {0.20, 0.62, 0.95},
    {0.60, 0.38, 0.92},
    {0.96, 0.38, 0.70},
    {0.15, 0.80, 0.80},
}};

}  // namespace zibber
