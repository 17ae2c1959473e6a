#pragma once
// The online services' part of the program: the main site's shared clients and site_http, the
// desk token in the user's protected store, the daily map pictures and the online score
// commands, all pointed at this build's site settings.
#include "harmonica/online_score.h"
#include "shell/command_registry.h"
#include "shell/state_registry.h"

namespace korrin::app {

// Needs the AppDataDir and the harmonica::CurrentScore in `state`. Answers how the performance
// fetches an online song.
harmonica::OnlineScoreFetcher register_site_services(shell::StateRegistry& state,
                                                     shell::CommandRegistry& commands);

}  // namespace korrin::app
