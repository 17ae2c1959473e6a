#pragma once
// Where the performance commands take a score from, and what they make of it.
#include <cstdint>
#include <string>
#include <vector>

#include "common/result.h"
#include "harmonica/performance_plan.h"
#include "harmonica_ingame/commands.h"

namespace korrin::ingame {

struct SongScore {
  std::string key;  // the current score's song key
  std::vector<std::uint8_t> bytes;
};

// The bytes of the song from its source; nothing is kept.
Result<SongScore> obtain_score(IngameContext& context, ScoreSource source, const std::string& song,
                               const std::string& authorization);

// The notes the options choose, planned for a performance at `speed`.
Result<harmonica::PerformancePlan> plan_of(const std::vector<std::uint8_t>& bytes,
                                           const harmonica::PerformanceOptions& options,
                                           double speed);

}  // namespace korrin::ingame
