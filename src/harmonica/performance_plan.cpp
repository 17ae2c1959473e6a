/*
 * Picks the scheduler by frame rate: 0 builds plain events, any other valid rate builds a frame
 * schedule. Whether the plan's frames are set records that choice, and the prediction follows it.
 * Errors from the rate check or the scheduler are passed on unchanged.
 */
#include "harmonica/performance_plan.h"

#include <cmath>

#include "harmonica/games.h"

namespace korrin::harmonica {

Result<double> chosen_frame_rate(const PerformanceOptions& options) {
  const double rate = options.frame_rate.value_or(default_frame_rate());
  if (!std::isfinite(rate) || !is_valid_frame_rate(rate)) return Error{kBadFrameRate};
  return rate;
}

Result<PerformancePlan> plan_performance(const std::vector<ExtractedNote>& notes,
                                         const PerformanceOptions& options,
                                         const HarmonicaKeyMap& map, double speed) {
  auto rate = chosen_frame_rate(options);
  if (!rate) return Error{rate.error()};
  PerformancePlan plan;
  plan.frame_rate = *rate;
  // The speed plays no part in the event schedule; it only shapes the frame schedule below.
  // Leaving frames unset makes total() and predict read the events.
  if (*rate == 0) {
    auto schedule = build_schedule(notes, options, map);
    if (!schedule) return Error{schedule.error()};
    plan.events = std::move(*schedule);
    return plan;
  }
  auto frames = build_frame_schedule(notes, options, map, *rate, speed);
  if (!frames) return Error{frames.error()};
  plan.frames = std::move(*frames);
  return plan;
}

Prediction predict(const PerformancePlan& plan, const HarmonicaKeyMap& map, double frame_rate,
                   double speed) {
  // The rate to predict for is passed separately, so a plan made with rate 0 can still be judged
  // against a real one.
  return plan.frames ? predict(*plan.frames, frame_rate, speed)
                     : predict(plan.events, map, frame_rate, speed);
}

}  // namespace korrin::harmonica
