#include "look/pattern.h"

namespace zibber {

colour patternColor(std::int64_t, double, double, double, const colour& col, const colour&) { return col; }

}  // namespace zibber
