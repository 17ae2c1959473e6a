#pragma once
// What the game hears of the inputs: it reads the state of every note key and mouse button once
// per frame. A key seen down in a frame after it was seen up strikes its note, in the register
// the buttons held in the frame before. So a press and release inside one frame is lost, two
// notes of one key need a frame with the key up between them, and the buttons of a note's
// register must be in place a frame before it. Where the game's frames fall is unknown: every
// phase is taken as equally likely, and the model gives each note the chance that it is heard.
#include <array>
#include <cstdint>
#include <vector>

#include "harmonica/schedule.h"

namespace korrin::harmonica {

// Why the game misses a note.
enum class LossReason : std::uint8_t {
  Short = 0,     // pressed and released inside one frame
  Repeat = 1,    // its key was not seen up since the previous note of that key
  Register = 2,  // its register's buttons were not in place a frame before
};
inline constexpr std::size_t kLossReasons = 3;
// "short", "repeat", "register".
const char* loss_reason_name(LossReason reason);

// Mouse buttons as a set: bit b for MouseButton b.
using ButtonSet = std::uint8_t;
ButtonSet button_set(const std::vector<MouseButton>& buttons);

// One note as the game sees it, in seconds of real time.
struct KeyStroke {
  double press = 0;
  double release = 0;
  NoteSlot slot = 0;
  ButtonSet buttons = 0;  // the register it is meant for
};

// The buttons held from `t` on.
struct ButtonState {
  double t = 0;
  ButtonSet buttons = 0;
};

// Inputs as the game receives them: strokes by press, button states by time.
struct InputTimeline {
  std::vector<KeyStroke> strokes;
  std::vector<ButtonState> buttons;
};

struct Hearing {
  double heard = 0;                         // the chance that the game hears the note
  std::array<double, kLossReasons> lost{};  // the chance of missing it, by the first reason
};

// The chance of each stroke, in order, at `frame_rate` frames per second.
std::vector<Hearing> hear(const InputTimeline& inputs, double frame_rate);

// What the play loop sends for a schedule of events (one note key at a time, the buttons
// changed at each event's start with the loop's pauses), on time at `speed`.
InputTimeline loop_timeline(const std::vector<PerformanceEvent>& events, double speed);

}  // namespace korrin::harmonica
