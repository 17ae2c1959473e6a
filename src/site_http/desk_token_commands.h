#pragma once
// desk_token_get, desk_token_set and desk_token_clear: the pages reach the desk token only
// through these, and only from the main window.
#include "shell/command_registry.h"
#include "site_http/desk_token_store.h"

namespace korrin::site {

// `store` must live as long as the registry.
void register_desk_token_commands(shell::CommandRegistry& registry, DeskTokenStore& store);

}  // namespace korrin::site
