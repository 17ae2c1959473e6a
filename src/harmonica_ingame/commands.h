#pragma once
// What the performance commands do once the bridge has read their arguments;
// register_ingame_commands registers them.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/event_sink.h"
#include "common/json_number.h"
#include "common/result.h"
#include "harmonica/current_score.h"
#include "harmonica/local_scores.h"
#include "harmonica/online_score.h"
#include "harmonica_ingame/note_key_repeat.h"
#include "harmonica_ingame/performance_thread.h"
#include "harmonica_ingame/play_control.h"
#include "harmonica_ingame/start_args.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/system.h"

namespace korrin::ingame {

inline constexpr const char* kNotElevated =
    "游戏收不到非管理员进程的按键（普通输入框能收到）。需要以管理员身份重启桌面端。";

using harmonica::OnlineScoreFetcher;

// What the performance commands work with; everything lives as long as the program.
struct IngameContext {
  std::shared_ptr<PlayControl> control;
  harmonica::CurrentScore& current_score;
  const harmonica::LocalScoreStore& local_scores;
  EventSink& events;
  platform::Input& input;
  NoteKeyRepeat& note_repeat;  // of `input`
  platform::Clock& clock;
  platform::System& system;  // whether injected input reaches the game
  PerformanceThread& performer;
  OnlineScoreFetcher fetch_online_score;
};

// Validates, stops an earlier performance, prepares the schedule, sets the speeds and starts the
// performance thread; null once it runs.
Result<Json> start_performance(IngameContext& context, ScoreSource source, const StartArgs& args);

// Asks the running performance, if any, to stop.
void stop_performance(IngameContext& context);

}  // namespace korrin::ingame
