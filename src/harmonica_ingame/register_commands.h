#pragma once
// Hands the five performance commands and the last status to the bridge.
#include "harmonica_ingame/commands.h"
#include "harmonica_ingame/last_status.h"
#include "shell/command_registry.h"

namespace korrin::ingame {

// `context` and `last_status` must live as long as the registry.
void register_ingame_commands(shell::CommandRegistry& registry, IngameContext& context,
                              const LastStatus& last_status);

}  // namespace korrin::ingame
