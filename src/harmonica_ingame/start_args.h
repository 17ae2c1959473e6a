#pragma once
// Reading the arguments of the performance commands through the bridge's argument reader: a
// missing key or a value of the wrong type or range is the bridge's refusal, reported before
// the command runs.
#include <optional>
#include <string>

#include "harmonica/schedule.h"
#include "harmonica_ingame/hotkeys.h"
#include "shell/arg_reader.h"

namespace korrin::ingame {

// Where a start takes its score from.
enum class ScoreSource { Cached, Local, Online };

struct StartArgs {
  std::string song;  // "songId", or "localId" for a local score
  // An online song is fetched with this "authorization" value; empty for an anonymous fetch.
  std::string authorization;
  std::optional<double> speed;
  std::optional<double> max_speed;
  harmonica::PerformanceOptions options;
  std::optional<HarmonicaHotkeys> hotkeys;
  bool any_key_pause = false;
};

// Problems are left in the reader. The online start plays without melody reduction and without
// a cut, so it reads neither.
StartArgs read_start_args(shell::ArgReader& args, ScoreSource source);

// The required "speed" of set_harmonica_play_speed.
double read_play_speed_args(shell::ArgReader& args);

}  // namespace korrin::ingame
