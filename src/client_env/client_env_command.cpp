#include "client_env/client_env_command.h"

namespace korrin::client_env {

void register_client_environment_command(shell::CommandRegistry& registry,
                                         std::function<ClientEnvironment()> collect) {
  registry.add(
      "client_environment", [collect = std::move(collect)](shell::ArgReader&) -> shell::CommandRun {
        return [collect](const shell::CallContext&) -> Result<Json> { return to_json(collect()); };
      });
}

}  // namespace korrin::client_env
