#pragma once
// How many notes the game will miss at a speed and frame rate, and why: the frame model
// (frame_model.h) over what the play loop will send, plus the notes the frame rule dropped.
#include <array>
#include <cstdint>
#include <vector>

#include "harmonica/frame_model.h"
#include "harmonica/frame_schedule.h"
#include "harmonica/schedule.h"

namespace korrin::harmonica {

struct Prediction {
  double frame_rate = 0;
  double speed = 1;
  std::size_t notes = 0;  // the notes the schedule means to play
  double lost = 0;        // how many of them the game is expected to miss
  std::array<double, kLossReasons> lost_by_reason{};

  struct LostNote {
    double time = 0;  // seconds into the score
    std::uint8_t pitch = 0;
    LossReason reason = LossReason::Short;
    double chance = 0;  // of being missed
  };
  std::vector<LostNote> lost_notes;  // by time
};

// Under the frame rule: the dropped notes, and whatever the model gives the planned ones.
Prediction predict(const FrameSchedule& schedule, double frame_rate, double speed);
// Without it: the model over the play loop's inputs for the events.
Prediction predict(const Schedule& schedule, const HarmonicaKeyMap& map, double frame_rate,
                   double speed);

}  // namespace korrin::harmonica
