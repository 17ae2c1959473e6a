#pragma once
// The JSON forms of remembered window positions. A point is read from {"x": .., "y": ..} (keys
// in any order, other keys ignored) or from [x, y]; a missing or repeated coordinate, one that
// is not a finite number, or text after the JSON makes the whole file unusable. Points are
// written with two-space indentation, "x" first, numbers always with a fraction ("120.0").
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/window.h"

namespace korrin::shell {

using platform::LogicalPoint;
using PositionMap = std::map<std::string, LogicalPoint>;

std::optional<LogicalPoint> read_position_file(std::string_view text);
std::string write_position_file(LogicalPoint point);

// An object with one point per window id.
std::optional<PositionMap> read_positions_file(std::string_view text);
std::string write_positions_file(const PositionMap& points);

}  // namespace korrin::shell
