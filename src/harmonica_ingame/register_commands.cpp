/*
 * Binds command names to the code that performs them, in two stages. The outer lambda reads the
 * arguments and returns a second lambda, which does the work when it is called. Context and last
 * status are captured by reference, parsed arguments by value.
 */
#include "harmonica_ingame/register_commands.h"

#include "harmonica_ingame/arrangement_commands.h"
#include "harmonica_ingame/speed.h"

namespace korrin::ingame {
namespace {

shell::CommandPrepare start_command(IngameContext& context, ScoreSource source) {
  return [&context, source](shell::ArgReader& args) -> shell::CommandRun {
    // The init-capture parses the arguments while `args` is still at hand; the returned lambda
    // keeps the result and never touches the reader.
    return [&context, source, start = read_start_args(args, source)](const shell::CallContext&) {
      return start_performance(context, source, start);
    };
  };
}

}  // namespace

void register_ingame_commands(shell::CommandRegistry& registry, IngameContext& context,
                              const LastStatus& last_status) {
  // The three start commands differ only in the source, which steers both the argument reading and
  // the start itself.
  registry.add("start_harmonica_ingame_cached", start_command(context, ScoreSource::Cached));
  registry.add("start_harmonica_ingame_local", start_command(context, ScoreSource::Local));
  registry.add("start_harmonica_ingame", start_command(context, ScoreSource::Online));
  registry.add("set_harmonica_play_speed", [&context](shell::ArgReader& args) -> shell::CommandRun {
    return [&context, speed = read_play_speed_args(args)](const shell::CallContext&) {
      // The speed may be clamped here, yet the reply is a plain null.
      set_play_speed(*context.control, speed);
      return Result<Json>(Json(nullptr));
    };
  });
  registry.add("stop_harmonica_ingame", [&context](shell::ArgReader&) -> shell::CommandRun {
    return [&context](const shell::CallContext&) {
      stop_performance(context);
      return Result<Json>(Json(nullptr));
    };
  });
  registry.add("harmonica_ingame_status", [&last_status](shell::ArgReader&) -> shell::CommandRun {
    return [&last_status](const shell::CallContext&) { return Result<Json>(last_status.get()); };
  });
  register_arrangement_commands(registry, context);
}

}  // namespace korrin::ingame
