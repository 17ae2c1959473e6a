#pragma once
// The schedule under the frame rule (frame_model.h): every note of each chord that the key map
// can play, as a list of timed inputs that the game's frame is sure to read. Notes of one
// register sound together; a chord that needs several registers is spread over consecutive
// frames, the melody's register first; the buttons of a register change go out a frame before
// the notes they serve, as soon after the last note of the register before as that allows; a key
// is held at least a frame and released a frame before it strikes again. Within these rules each
// note is pressed as soon after its time as the frame allows; one that would come more than
// kMostFramesLate frames late is dropped, with the reason the game would have missed it for.
//
// The plan is made for the performance's speed; the play loop keeps each input's gap after the
// input it depends on in real time, so a faster speed during the performance delays notes
// rather than losing them.
#include <cstdint>
#include <vector>

#include "common/result.h"
#include "harmonica/frame_model.h"
#include "harmonica/schedule.h"

namespace korrin::harmonica {

// Real seconds beyond one frame between inputs the frame must separate: room for the injection's
// jitter and the game's own.
inline constexpr double kFrameMargin = 0.003;
inline constexpr double kMostFramesLate = 2;
inline constexpr double kHighestFrameRate = 1000;
inline constexpr const char* kBadFrameRate = "游戏帧率无效";

// Real seconds between two inputs that must fall into different frames.
double frame_gap(double frame_rate);

// 0 (no frame rule) or a rate the game can have, 1..1000 frames per second.
bool is_valid_frame_rate(double frame_rate);

struct TimedInput {
  enum class Kind : std::uint8_t { KeyDown, KeyUp, ButtonDown, ButtonUp };
  double t = 0;  // seconds of score time
  Kind kind = Kind::KeyDown;
  std::uint8_t code = 0;  // the slot of a key, the MouseButton of a button
  // The earlier input this one must follow by a frame gap in real time, or -1.
  std::int32_t after = -1;

  bool operator==(const TimedInput&) const = default;
};

struct PlannedNote {
  double time = 0;  // where the score has it, seconds of score time
  double press = 0;
  double release = 0;
  std::uint8_t pitch = 0;  // as played
  NoteSlot slot = 0;
  ButtonSet buttons = 0;  // its register
  bool melody = false;    // the note that stands for its chord
};

struct DroppedNote {
  double time = 0;
  std::uint8_t pitch = 0;
  LossReason reason = LossReason::Register;
};

struct FrameSchedule {
  std::vector<PlannedNote> notes;  // by press
  std::vector<DroppedNote> dropped;
  std::vector<TimedInput> inputs;  // in the order they go out
  double total = 0;
  double gap = 0;     // the frame gap in seconds of score time
  double offset = 0;  // where the cut begins in the score; times here count from it
};

Result<FrameSchedule> build_frame_schedule(const std::vector<ExtractedNote>& notes,
                                           const PerformanceOptions& options,
                                           const HarmonicaKeyMap& map, double frame_rate,
                                           double speed);
// The same from the notes' chords, for arrangements that try many options on one score.
Result<FrameSchedule> build_frame_schedule(const Chords& chords, const PerformanceOptions& options,
                                           const HarmonicaKeyMap& map, double frame_rate,
                                           double speed);

// The plan's strokes and button states in real time at `speed`.
InputTimeline frame_timeline(const FrameSchedule& schedule, double speed);

}  // namespace korrin::harmonica
