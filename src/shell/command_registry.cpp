/*
 * Holds one prepare function per command name and throws at registration when a name is not in the
 * catalogue or is already taken.
 */
#include "shell/command_registry.h"

#include <stdexcept>

#include "shell/command_catalogue.h"

namespace korrin::shell {

void CommandRegistry::add(std::string_view name, CommandPrepare prepare) {
  if (!find_in_catalogue(name)) {
    throw std::logic_error("command missing from the catalogue: " + std::string(name));
  }
  if (!commands_.try_emplace(std::string(name), std::move(prepare)).second) {
    throw std::logic_error("command registered twice: " + std::string(name));
  }
}

const CommandPrepare* CommandRegistry::find(std::string_view name) const {
  // The map's transparent std::less<> allows this lookup without building a std::string.
  auto it = commands_.find(name);
  return it == commands_.end() ? nullptr : &it->second;
}

}  // namespace korrin::shell
