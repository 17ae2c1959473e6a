#include "common/json_number.h"

#include <cmath>
#include <cstdint>

namespace korrin {

Json json_number(double x) {
  // Beyond 2^53 a double is always integral but JavaScript prints it in exponent form past 1e21;
  // keep such values as doubles so nothing is lost.
  constexpr double kExact = 9007199254740992.0;
  if (std::isfinite(x) && std::trunc(x) == x && std::fabs(x) <= kExact) {
    if (x == 0) return Json(0);  // also turns -0 into 0, as JSON.stringify does
    return x < 0 ? Json(static_cast<std::int64_t>(x)) : Json(static_cast<std::uint64_t>(x));
  }
  return Json(x);
}

}  // namespace korrin
