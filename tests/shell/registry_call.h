#pragma once
// Runs a registered command as the bridge does: its arguments are read first, and a call whose
// arguments cannot be read is refused ("unreadable: " and the reader's problem) before any work.
#include <string>

#include "common/event_sink.h"
#include "shell/command_registry.h"

namespace korrin::shell::testing {

inline Result<Json> call_registered(const CommandRegistry& registry, const std::string& name,
                                    const Json& args, EventSink& events) {
  const CommandPrepare* prepare = registry.find(name);
  if (prepare == nullptr) return Error{"no command " + name};
  ArgReader reader(args);
  const CommandRun run = (*prepare)(reader);
  if (reader.failed()) return Error{"unreadable: " + reader.problem()};
  return run(CallContext{"main", events});
}

}  // namespace korrin::shell::testing
