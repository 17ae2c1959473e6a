#pragma once
// Registers `client_environment`: the machine facts of the log report, collected afresh on
// every call.
#include <functional>

#include "client_env/client_environment.h"
#include "shell/command_registry.h"

namespace korrin::client_env {

void register_client_environment_command(shell::CommandRegistry& registry,
                                         std::function<ClientEnvironment()> collect);

}  // namespace korrin::client_env
