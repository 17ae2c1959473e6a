#include "harmonica_ingame/commands.h"

#include "harmonica/extraction.h"
#include "harmonica_ingame/key_map.h"
#include "harmonica_ingame/performance_status.h"
#include "harmonica_ingame/speed.h"

namespace korrin::ingame {
namespace {

struct SongScore {
  std::string key;  // the current score's song key
  std::vector<std::uint8_t> bytes;
};

Result<SongScore> obtain_score(IngameContext& context, ScoreSource source, const std::string& song,
                               const std::string& authorization) {
  Result<std::vector<std::uint8_t>> bytes = Error{""};
  std::string key = song;
  switch (source) {
    case ScoreSource::Cached:
      bytes = context.current_score.get(song);
      break;
    case ScoreSource::Local:
      key = harmonica::local_song_key(song);
      bytes = harmonica::load_local_score(context.current_score, context.local_scores, song);
      break;
    case ScoreSource::Online:
      bytes = context.fetch_online_score(song, authorization);
      break;
  }
  if (!bytes) return Error{bytes.error()};
  return SongScore{std::move(key), std::move(*bytes)};
}

Result<harmonica::Schedule> schedule_of(const std::vector<std::uint8_t>& bytes,
                                        const harmonica::PerformanceOptions& options) {
  auto notes = harmonica::extract_notes(bytes, options.melody_extract.value_or(false),
                                        options.bass_filter_below.value_or(0));
  if (!notes) return Error{notes.error()};
  return harmonica::build_schedule(*notes, options, build_key_map());
}

Result<Json> read_then_start(IngameContext& context, ScoreSource source, const Json& json) {
  shell::ArgReader args(json);
  const StartArgs start_args = read_start_args(args, source);
  if (args.failed()) return Error{args.problem()};
  return start_performance(context, source, start_args);
}

}  // namespace

Result<Json> start_performance(IngameContext& context, ScoreSource source, const StartArgs& args) {
  // Invalid arguments fail before anything changes, the running performance included.
  if (source == ScoreSource::Local && !harmonica::is_valid_local_id(args.song))
    return Error{harmonica::kInvalidLocalId};
  auto hotkeys = validate_hotkeys(args.hotkeys);
  if (!hotkeys) return Error{hotkeys.error()};
  if (!context.system.is_elevated()) return Error{kNotElevated};

  PlayControl& control = *context.control;
  std::lock_guard start_lock(context.performer.start_mutex());
  send_status(context.events, control, PerformancePhase::Fetching, kFetchingMessage);
  if (!context.performer.stop_previous(control)) return Error{kPreviousStillRunning};
  control.store_hotkeys(*hotkeys);
  control.any_key_pause = args.any_key_pause;

  auto score = obtain_score(context, source, args.song, args.authorization);
  if (!score) return Error{score.error()};
  auto schedule = schedule_of(score->bytes, args.options);
  if (!schedule) return Error{schedule.error()};
  context.current_score.put(score->key, score->bytes);

  // The bounds and the speed are in place before the thread exists, so it starts with its own.
  const double max_speed = start_max_speed(args.max_speed);
  control.stop_requested = false;
  control.running = true;
  control.min_speed = 500;
  control.max_speed = thousandths(max_speed);
  control.speed = thousandths(start_speed(args.speed, max_speed));

  Status started = context.performer.start(
      PerformanceJob{context.events, context.control, std::move(schedule->events), schedule->total,
                     context.input, context.clock, true, &context.note_repeat});
  if (!started) {
    control.running = false;
    return Error{started.error()};
  }
  return Json(nullptr);
}

Result<Json> start_harmonica_ingame_cached(IngameContext& context, const Json& args) {
  return read_then_start(context, ScoreSource::Cached, args);
}

Result<Json> start_harmonica_ingame_local(IngameContext& context, const Json& args) {
  return read_then_start(context, ScoreSource::Local, args);
}

Result<Json> start_harmonica_ingame(IngameContext& context, const Json& args) {
  return read_then_start(context, ScoreSource::Online, args);
}

Result<Json> set_harmonica_play_speed(IngameContext& context, const Json& json) {
  shell::ArgReader args(json);
  const double speed = read_play_speed_args(args);
  if (args.failed()) return Error{args.problem()};
  set_play_speed(*context.control, speed);
  return Json(nullptr);
}

Result<Json> stop_harmonica_ingame(IngameContext& context, const Json&) {
  context.control->stop_requested = true;
  return Json(nullptr);
}

}  // namespace korrin::ingame
