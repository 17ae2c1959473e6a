/*
 * Converts between speed factors and the whole thousandths held in the shared control, and keeps
 * every stored speed within limits. Changes clamp to the control's current minimum and maximum,
 * and readers take the factor back through speed_factor.
 */
#include "harmonica_ingame/speed.h"

#include <algorithm>
#include <cmath>

#include "harmonica_ingame/performance_status.h"

namespace korrin::ingame {
namespace {

// Unlike std::clamp, defined for every pair of bounds (the upper one wins).
double within(double x, double lo, double hi) { return std::min(std::max(x, lo), hi); }

// Rounds to steps of 0.05: 1.03 gives 20.6, rounded to 21, hence 1.05.
double snap_to_twentieths(double x) { return std::round(x * 20) / 20; }

double bound_of(const std::atomic<std::uint32_t>& cell) { return cell.load() / 1000.0; }

}  // namespace

std::uint32_t thousandths(double x) {
  // Zero, NaN and infinities become normal tempo; other values are clamped, so 0.1 gives 250.
  if (x == 0 || !std::isfinite(x)) return 1000;
  return static_cast<std::uint32_t>(std::lround(within(x, 0.25, 2.0) * 1000));
}

double start_max_speed(std::optional<double> max_speed) {
  // Only NaN or an absent value takes the default; infinity passes and is clamped to 1.5.
  double m = max_speed && !std::isnan(*max_speed) ? *max_speed : 1.5;
  return snap_to_twentieths(within(m, 0.5, 1.5));
}

double start_speed(std::optional<double> speed, double max_speed) {
  double s = speed.value_or(1.0);
  if (!std::isfinite(s) || s <= 0) s = 1.0;
  return within(within(s, 0.25, 2.0), 0.5, max_speed);
}

double speed_factor(const PlayControl& control) {
  // Loaded once, so the zero test and the division see the same value.
  const std::uint32_t speed = control.speed.load();
  return speed == 0 ? 1.0 : within(speed / 1000.0, 0.25, 2.0);
}

void set_play_speed(PlayControl& control, double speed) {
  double s = std::isfinite(speed) && speed > 0 ? speed : 1.0;
  s = within(within(s, 0.25, 2.0), bound_of(control.min_speed), bound_of(control.max_speed));
  control.speed = thousandths(s);
}

void step_speed(PlayControl& control, double step, EventSink& events) {
  // Snapping comes before clamping, so a bound that is no multiple of 0.05 is still reached
  // exactly.
  const double v = within(snap_to_twentieths(speed_factor(control) + step),
                          bound_of(control.min_speed), bound_of(control.max_speed));
  control.speed = thousandths(v);
  Json payload = Json::object();
  payload["speed"] = json_number(v);
  try {
    events.emit(kSpeedEvent, payload);
  } catch (const std::exception&) {
    // Failing to tell the windows does not undo the change.
  }
}

}  // namespace korrin::ingame
