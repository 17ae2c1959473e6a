#pragma once
// The commands that tell the player, before a performance, what the game will hear of it and
// which arrangement suits the score best.
#include <cstdint>
#include <optional>
#include <string>

#include "harmonica/tracks.h"
#include "harmonica_ingame/commands.h"
#include "shell/command_registry.h"

namespace korrin::ingame {

// harmonica_predict_performance_cached and _local take the arguments of the start commands and
// answer the prediction for that performance without starting it: at its speed and frame rate,
// or the game's frame rate when the frame rule is off ("frameRate" 0), with "frameRule" saying
// which.
Result<Json> predict_performance(IngameContext& context, ScoreSource source, const StartArgs& args);

// harmonica_suggest_arrangement_cached and _local: "songId" or "localId", the note choice
// ("melodyExtract", "bassFilterBelow", "tracks"), "speed", "frameRate" and "count" (1..20,
// default 3), all but the song optional.
struct SuggestArgs {
  std::string song;
  harmonica::NoteChoice choice;
  std::optional<double> speed;
  std::optional<double> frame_rate;
  std::size_t count = 3;
};
SuggestArgs read_suggest_args(shell::ArgReader& args, ScoreSource source);
Result<Json> suggest_arrangement(IngameContext& context, ScoreSource source,
                                 const SuggestArgs& args);

// `context` must live as long as the registry.
void register_arrangement_commands(shell::CommandRegistry& registry, IngameContext& context);

}  // namespace korrin::ingame
