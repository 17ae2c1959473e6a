#pragma once
// Hands the five performance commands to the bridge.
#include "harmonica_ingame/commands.h"
#include "shell/command_registry.h"

namespace korrin::ingame {

// `context` must live as long as the registry.
void register_ingame_commands(shell::CommandRegistry& registry, IngameContext& context);

}  // namespace korrin::ingame
