#pragma once
// Pages are laid out for 100 % text: when the desktop enlarges all text (accessibility text
// scaling), web views zoom out by the same factor so the fixed-size windows still fit. Factors
// beyond 3 are treated as 3; a factor of 1 or less, or one that makes no sense, changes nothing.
#include <algorithm>
#include <cmath>

namespace korrin::platform {

inline double zoom_for_text_scale(double text_scale) {
  if (!std::isfinite(text_scale) || text_scale <= 1) return 1.0;
  return 1.0 / std::min(text_scale, 3.0);
}

}  // namespace korrin::platform
