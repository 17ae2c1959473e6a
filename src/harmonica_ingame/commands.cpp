/*
 * Starts and stops a performance through the shared PlayControl. A start checks its arguments,
 * ends the earlier performance, obtains and plans the score, fills in the control and only then
 * launches the thread. A stop just sets a flag in the same control.
 */
#include "harmonica_ingame/commands.h"

#include "harmonica_ingame/performance_status.h"
#include "harmonica_ingame/score_source.h"
#include "harmonica_ingame/speed.h"

namespace korrin::ingame {

Result<Json> start_performance(IngameContext& context, ScoreSource source, const StartArgs& args) {
  // Invalid arguments fail before anything changes, the running performance included.
  if (source == ScoreSource::Local && !harmonica::is_valid_local_id(args.song))
    return Error{harmonica::kInvalidLocalId};
  auto hotkeys = validate_hotkeys(args.hotkeys);
  if (!hotkeys) return Error{hotkeys.error()};
  if (auto rate = harmonica::chosen_frame_rate(args.options); !rate) return Error{rate.error()};
  if (!context.system.is_elevated()) return Error{kNotElevated};

  PlayControl& control = *context.control;
  // Held until the return, so two starts cannot interleave their stopping, planning and launching.
  std::lock_guard start_lock(context.performer.start_mutex());
  send_status(context.events, control, PerformancePhase::Fetching, kFetchingMessage);
  // The earlier thread shares this control, so its hotkeys and pause setting are replaced only
  // after that thread has ended. From here on, a failed start leaves no performance running.
  if (!context.performer.stop_previous(control)) return Error{kPreviousStillRunning};
  control.store_hotkeys(*hotkeys);
  control.any_key_pause = args.any_key_pause;

  auto score = obtain_score(context, source, args.song, args.authorization);
  if (!score) return Error{score.error()};
  // The bounds and the speed are in place before the thread exists, so it starts with its own;
  // the frame rule plans for that speed.
  const double max_speed = start_max_speed(args.max_speed);
  const double speed = start_speed(args.speed, max_speed);
  auto plan = plan_of(score->bytes, args.options, speed);
  if (!plan) return Error{plan.error()};
  // Stored after planning succeeds, so a score that cannot be planned does not replace the current
  // one.
  context.current_score.put(score->key, score->bytes);

  // stop_performance leaves this flag set, so it must be cleared before the new thread exists.
  control.stop_requested = false;
  control.running = true;
  // Speeds are kept in thousandths: 500 is half speed, and 1.25 is held as 1250.
  control.min_speed = 500;
  control.max_speed = thousandths(max_speed);
  control.speed = thousandths(speed);

  Status started = context.performer.start(performance_job({context.events,
                                                            context.control,
                                                            {},
                                                            0,
                                                            context.input,
                                                            context.clock,
                                                            true,
                                                            &context.note_repeat},
                                                           std::move(*plan)));
  if (!started) {
    // Set before the launch, so a thread that did not start must have it taken back.
    control.running = false;
    return Error{started.error()};
  }
  return Json(nullptr);
}

// Returns at once, without waiting for the thread to end.
void stop_performance(IngameContext& context) { context.control->stop_requested = true; }

}  // namespace korrin::ingame
