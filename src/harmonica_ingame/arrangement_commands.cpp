/*
 * Answers two questions about a score without playing it: how a given performance would sound to
 * the game, and which arrangements suit the score. Both handlers check the song id and frame rate
 * before they obtain the score, then work out the speed and pass the result to the harmonica
 * library. The registration at the end binds each handler to a cached and a local source, and a
 * shared wrapper separates reading the arguments from doing the work.
 */
#include "harmonica_ingame/arrangement_commands.h"

#include "harmonica/arrangement.h"
#include "harmonica/games.h"
#include "harmonica/note_choice_args.h"
#include "harmonica/score_json.h"
#include "harmonica_ingame/key_map.h"
#include "harmonica_ingame/score_source.h"
#include "harmonica_ingame/speed.h"

namespace korrin::ingame {
namespace {

using harmonica::kInvalidLocalId;

// Cached ids pass through here unchecked; the format test applies to local ids.
Status check_song(ScoreSource source, const std::string& song) {
  if (source == ScoreSource::Local && !harmonica::is_valid_local_id(song))
    return Error{kInvalidLocalId};
  return ok_status();
}

// Builds a command in two stages. The outer lambda reads the arguments, and the inner one, which
// may run later, does the work.
template <class Args, class Work>
shell::CommandPrepare command(IngameContext& context, ScoreSource source, Args read, Work work) {
  return [&context, source, read, work](shell::ArgReader& args) -> shell::CommandRun {
    // The init-capture calls read now and stores its result by value, so the inner lambda keeps no
    // reference to the ArgReader. The context is held by reference.
    return [&context, source, work, a = read(args, source)](const shell::CallContext&) {
      return work(context, source, a);
    };
  };
}

}  // namespace

Result<Json> predict_performance(IngameContext& context, ScoreSource source,
                                 const StartArgs& args) {
  if (auto st = check_song(source, args.song); !st) return Error{st.error()};
  auto rate = harmonica::chosen_frame_rate(args.options);
  if (!rate) return Error{rate.error()};
  auto score = obtain_score(context, source, args.song, args.authorization);
  if (!score) return Error{score.error()};
  const double speed = start_speed(args.speed, start_max_speed(args.max_speed));
  // The plan and the prediction get the same speed, as a start does, so the answer matches that
  // performance.
  auto plan = plan_of(score->bytes, args.options, speed);
  if (!plan) return Error{plan.error()};
  // A rate of 0 means the frame rule is off. The plan keeps the options as given, but the model
  // still needs a rate: 60 is used as 60 with frameRule true, while 0 becomes the default rate
  // with frameRule false.
  const double model_rate = *rate > 0 ? *rate : harmonica::default_frame_rate();
  Json out =
      harmonica::prediction_json(harmonica::predict(*plan, build_key_map(), model_rate, speed));
  out["frameRule"] = *rate > 0;
  return out;
}

SuggestArgs read_suggest_args(shell::ArgReader& args, ScoreSource source) {
  SuggestArgs out;
  out.song = args.string(source == ScoreSource::Local ? "localId" : "songId");
  out.choice = harmonica::read_note_choice(args, false);
  out.speed = args.optional_number("speed");
  out.frame_rate = args.optional_number("frameRate");
  out.count = static_cast<std::size_t>(args.optional_integer("count", 1, 20).value_or(3));
  return out;
}

Result<Json> suggest_arrangement(IngameContext& context, ScoreSource source,
                                 const SuggestArgs& args) {
  if (auto st = check_song(source, args.song); !st) return Error{st.error()};
  // These options exist to put the frame rate through the same check that a performance uses.
  harmonica::PerformanceOptions options;
  options.frame_rate = args.frame_rate;
  auto rate = harmonica::chosen_frame_rate(options);
  if (!rate) return Error{rate.error()};
  auto score = obtain_score(context, source, args.song, "");
  if (!score) return Error{score.error()};
  auto notes = harmonica::extract_chosen_notes(score->bytes, args.choice);
  if (!notes) return Error{notes.error()};
  const double speed = start_speed(args.speed, start_max_speed(std::nullopt));
  // Unlike the prediction, the rate goes on as it is, 0 included, so the rule stays off for the
  // suggestions and in the answer.
  return harmonica::arrangements_json(
      harmonica::suggest_arrangements(*notes, build_key_map(), *rate, speed, args.count), *rate,
      speed);
}

// The source bound here also decides which id argument the reader expects, so the two commands of
// a pair share all their code.
void register_arrangement_commands(shell::CommandRegistry& registry, IngameContext& context) {
  registry.add("harmonica_predict_performance_cached",
               command(context, ScoreSource::Cached, read_start_args, predict_performance));
  registry.add("harmonica_predict_performance_local",
               command(context, ScoreSource::Local, read_start_args, predict_performance));
  registry.add("harmonica_suggest_arrangement_cached",
               command(context, ScoreSource::Cached, read_suggest_args, suggest_arrangement));
  registry.add("harmonica_suggest_arrangement_local",
               command(context, ScoreSource::Local, read_suggest_args, suggest_arrangement));
}

}  // namespace korrin::ingame
