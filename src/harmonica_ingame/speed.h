#pragma once
// Playback speed: a factor of the score tempo on the bridge, unsigned thousandths inside
// PlayControl. The start sets the bounds, the command sets any speed within them, and the
// hotkeys move it in steps of 0.05.
#include <cstdint>
#include <optional>

#include "common/event_sink.h"
#include "harmonica_ingame/play_control.h"

namespace korrin::ingame {

// round(x × 1000) of x clamped to [0.25, 2.0]; 0, infinities and NaN give 1000.
std::uint32_t thousandths(double x);

// The upper bound of a start: maxSpeed or 1.5, clamped to [0.5, 1.5], in steps of 0.05.
double start_max_speed(std::optional<double> max_speed);
// The speed of a start: speed or 1.0 (1.0 for anything not above 0), within [0.5, max].
double start_speed(std::optional<double> speed, double max_speed);

// The current speed as a factor for the clock, clamped to [0.25, 2.0]; 1.0 while it is 0.
double speed_factor(const PlayControl& control);

// set_harmonica_play_speed: any speed within the performance's bounds, without snapping.
void set_play_speed(PlayControl& control, double speed);

// A speed hotkey: moves by `step`, snaps to 0.05, stays within the bounds, and sends
// "harmonica-speed" with the new factor even when it did not change.
void step_speed(PlayControl& control, double step, EventSink& events);

inline constexpr double kSpeedHotkeyStep = 0.05;

}  // namespace korrin::ingame
