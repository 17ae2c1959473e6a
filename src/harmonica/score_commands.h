#pragma once
// The score commands the pages call: analysis, the current score, local scores, the processed
// export, score notes and preview notes.
#include "harmonica/current_score.h"
#include "harmonica/local_scores.h"
#include "harmonica/online_score.h"
#include "shell/command_registry.h"

namespace korrin::harmonica {

// `current` and `store` must live as long as the registry.
void register_score_commands(shell::CommandRegistry& registry, CurrentScore& current,
                             const LocalScoreStore& store);

// The online variants, which fetch a song from the site: harmonica_score_notes (unless the
// current score holds it), preview_harmonica and play_harmonica. Each keeps the fetched bytes
// as the current score. `current` must live as long as the registry.
void register_online_score_commands(shell::CommandRegistry& registry, CurrentScore& current,
                                    OnlineScoreFetcher fetch);

}  // namespace korrin::harmonica
