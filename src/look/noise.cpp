#include "look/noise.h"

namespace zibber {

double vnoise(double, double, double) { return 0.0; }
double fbm(double, double, double) { return 0.0; }
cellularResult cellular(double, double, double) { return {9.0, 9.0, 0.0}; }
colour ramp(std::span<const colour> stops, double) { return stops.empty() ? colour{} : stops[0]; }

}  // namespace zibber
