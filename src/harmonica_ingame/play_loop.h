#pragma once
// The performance thread's work: announce the score, wait for the player's play hotkey, then
// press and release the game's keys and buttons on a clock that runs at the current speed,
// pausing, resuming and stopping on the hotkeys, until the score ends or is stopped.
#include <memory>
#include <string>
#include <vector>

#include "common/event_sink.h"
#include "harmonica/schedule.h"
#include "harmonica_ingame/note_key_repeat.h"
#include "harmonica_ingame/performance_status.h"
#include "harmonica_ingame/play_control.h"
#include "platform/clock.h"
#include "platform/input.h"

namespace korrin::ingame {

struct PerformanceJob {
  EventSink& events;
  std::shared_ptr<PlayControl> control;
  std::vector<harmonica::PerformanceEvent> schedule;  // ascending start
  double total = 0;                                   // seconds of score time
  platform::Input& input;
  platform::Clock& clock;
  // False for a rehearsal without a player: playback begins right after the loaded phase.
  bool wait_for_play_hotkey = true;
  // Keeps the note keys of the schedule from repeating while the performance runs; null leaves
  // the system's setting alone (a rehearsal that presses nothing real).
  NoteKeyRepeat* note_repeat = nullptr;
};

// How a performance ended: "done", "stopped" or "error", and the final status's message.
struct PerformanceEnd {
  PerformancePhase phase;
  std::string message;
};

// Runs the performance to its end. Everything pressed is released, and the note keys' repeat
// given back, before the final status; `running` is cleared last.
PerformanceEnd run_performance(PerformanceJob job);

}  // namespace korrin::ingame
