#pragma once
// The commands that pages may call, registered by the module that owns each one.
//
// A command is registered with a `prepare` function. The bridge calls it with the call's
// arguments before anything runs: it reads every argument through the ArgReader and returns the
// work to do, capturing the values it read. When the reader reports a problem the bridge refuses
// the call with its own message and the returned work is thrown away unrun, so a command never
// starts on arguments it cannot read. Whether the work runs on the main thread (sync) or on a
// worker (async), and which windows may call it, comes from the catalogue (command_catalogue.h),
// not from the module.
//
//   registry.add("harmonica_read_local_midi", [&store](ArgReader& args) -> CommandRun {
//     return [&store, id = args.string("localId")](const CallContext&) -> Result<Json> {
//       ...
//     };
//   });
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "common/event_sink.h"
#include "common/json_number.h"
#include "common/result.h"
#include "shell/arg_reader.h"

namespace korrin::shell {

// What a running command knows about its call besides the arguments it captured.
struct CallContext {
  // The label of the window whose web view sent the call ("main", "score-editor", "bubble-<id>").
  std::string caller;
  // Every window's pages receive what is emitted here.
  EventSink& events;
};

// The work of one call: the JSON result, or the user-facing error text of the failure.
using CommandRun = std::function<Result<Json>(const CallContext&)>;
using CommandPrepare = std::function<CommandRun(ArgReader&)>;

class CommandRegistry {
 public:
  // Registers a command of the catalogue. Registering a name the catalogue does not list, or a
  // name twice, is a programming error and throws std::logic_error.
  void add(std::string_view name, CommandPrepare prepare);

  // The command's prepare function, or nullptr when no module registered it.
  const CommandPrepare* find(std::string_view name) const;

 private:
  std::map<std::string, CommandPrepare, std::less<>> commands_;
};

}  // namespace korrin::shell
