#pragma once
// What a performance plays: with a frame rate, the schedule of the frame rule, made for the
// performance's speed; without one, the schedule of one note per chord.
#include <optional>
#include <vector>

#include "common/result.h"
#include "harmonica/frame_schedule.h"
#include "harmonica/prediction.h"
#include "harmonica/schedule.h"

namespace korrin::harmonica {

struct PerformancePlan {
  double frame_rate = 0;
  Schedule events;                      // without the frame rule
  std::optional<FrameSchedule> frames;  // with it

  double total() const { return frames ? frames->total : events.total; }
};

// The options' frame rate, or the game's when they name none; fails with kBadFrameRate.
Result<double> chosen_frame_rate(const PerformanceOptions& options);

Result<PerformancePlan> plan_performance(const std::vector<ExtractedNote>& notes,
                                         const PerformanceOptions& options,
                                         const HarmonicaKeyMap& map, double speed);

// What the game at `frame_rate` will miss of the plan at `speed`.
Prediction predict(const PerformancePlan& plan, const HarmonicaKeyMap& map, double frame_rate,
                   double speed);

}  // namespace korrin::harmonica
