#pragma once
// The score commands the pages call: analysis, the current score, local scores, the processed
// export, score notes and preview notes.
#include "harmonica/current_score.h"
#include "harmonica/local_scores.h"
#include "shell/command_registry.h"

namespace korrin::harmonica {

// `current` and `store` must live as long as the registry.
void register_score_commands(shell::CommandRegistry& registry, CurrentScore& current,
                             const LocalScoreStore& store);

}  // namespace korrin::harmonica
