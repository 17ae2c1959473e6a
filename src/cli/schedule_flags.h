#pragma once
// The flags that shape a performance schedule, shared by `schedule` and `play`.
#include <CLI/CLI.hpp>
#include <cstdint>
#include <optional>
#include <string>

#include "common/result.h"
#include "harmonica/performance_plan.h"
#include "harmonica/schedule.h"
#include "harmonica/smf.h"
#include "harmonica/tracks.h"

namespace korrin::cli {

struct ExtractionFlags {
  bool melody = false;
  int bass = 0;
  std::optional<std::string> tracks;  // comma-separated indexes of the listed tracks
};

struct ScheduleFlags {
  ExtractionFlags extraction;
  std::optional<std::int32_t> transpose;
  bool no_fold = false;
  std::optional<double> range_start;
  std::optional<double> range_end;
  std::optional<double> frame_rate;  // none: the game's
  bool no_frame_rule = false;
};

// --tracks LIST alone, for commands with melody flags of their own.
void add_tracks_flag(CLI::App* command, ExtractionFlags& flags);
// --melody, --bass N (0..255) and --tracks LIST.
void add_extraction_flags(CLI::App* command, ExtractionFlags& flags);
// The flags as a note choice; a list item that is not an integer fails as a bad index.
Result<harmonica::NoteChoice> note_choice(const ExtractionFlags& flags);
// The extraction flags and --transpose N, --no-fold, --range-start S, --range-end S,
// --frame-rate F and --no-frame-rule.
void add_schedule_flags(CLI::App* command, ScheduleFlags& flags);

harmonica::PerformanceOptions performance_options(const ScheduleFlags& flags);
// What a performance at `speed` plays.
Result<harmonica::PerformancePlan> plan_from_flags(smf::Bytes bytes, const ScheduleFlags& flags,
                                                   double speed);
// The frame rate the game is taken to have, also where the frame rule is not followed.
Result<double> game_frame_rate(const ScheduleFlags& flags);

}  // namespace korrin::cli
