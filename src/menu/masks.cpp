#include "menu/masks.h"

namespace zibber {

masks buildMasks(std::int64_t, std::int64_t, double, double, double, double, double) { return {}; }
double rrectD(double, double, double, double, double, double, double) { return 0; }
void finalize(std::span<std::uint32_t>, const masks&) {}

}  // namespace zibber
