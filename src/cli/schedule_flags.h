#pragma once
// The flags that shape a performance schedule, shared by `schedule` and `play`.
#include <CLI/CLI.hpp>
#include <cstdint>
#include <optional>

#include "common/result.h"
#include "harmonica/schedule.h"
#include "harmonica/smf.h"

namespace korrin::cli {

struct ExtractionFlags {
  bool melody = false;
  int bass = 0;
};

struct ScheduleFlags {
  ExtractionFlags extraction;
  std::optional<std::int32_t> transpose;
  bool no_fold = false;
  std::optional<double> range_start;
  std::optional<double> range_end;
};

// --melody and --bass N (0..255).
void add_extraction_flags(CLI::App* command, ExtractionFlags& flags);
// The extraction flags and --transpose N, --no-fold, --range-start S, --range-end S.
void add_schedule_flags(CLI::App* command, ScheduleFlags& flags);

harmonica::PerformanceOptions performance_options(const ScheduleFlags& flags);
Result<harmonica::Schedule> schedule_from_flags(smf::Bytes bytes, const ScheduleFlags& flags);

}  // namespace korrin::cli
