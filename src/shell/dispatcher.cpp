/*
 * Checks a page's call and turns its outcome into an Answer. The catalogue supplies the permission
 * set and the thread, the registry supplies the prepare function. Prepare runs on the calling
 * thread for async commands too; only the work it returns moves to a worker.
 */
#include "shell/dispatcher.h"

#include <asio/post.hpp>
#include <cstdio>
#include <exception>

#include "common/build_settings.h"

#include "shell/arg_reader.h"
#include "shell/command_catalogue.h"
#include "shell/permissions.h"

namespace korrin::shell {
namespace {

Answer refused(std::string text) { return Answer{Answer::Kind::Refused, Json(), std::move(text)}; }

Answer run_command(const CommandRun& run, const CallContext& context) {
  try {
    Result<Json> result = run(context);
    if (!result) return Answer{Answer::Kind::Failed, Json(), result.error()};
    return Answer{Answer::Kind::Value, std::move(result).value(), {}};
  } catch (const std::exception& e) {
    // A command that throws is a fault of ours; the page still gets an answer and the program
    // keeps running.
    return Answer{Answer::Kind::Failed, Json(), e.what()};
  }
}

}  // namespace

DevelopmentLog development_log() {
  if (build::kReleaseBuild) return {};
  return [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
}

void Dispatcher::dispatch(const std::string& caller, std::string_view command, const Json& args,
                          Responder respond) {
  const std::string name(command);
  const auto entry = find_in_catalogue(command);
  // A name outside the catalogue has no permission set to test and falls through to "not found"
  // below. For a catalogued one, permission comes first, so a window without it is not told
  // whether the command is registered.
  if (entry && !window_may_call(caller, entry->set)) {
    respond(refused("command " + name + " not allowed for window \"" + caller + "\""));
    return;
  }
  const CommandPrepare* prepare = registry_.find(command);
  if (!entry || prepare == nullptr) {
    respond(refused("command " + name + " not found"));
    return;
  }
  // Null arguments count as an empty object. This needs a named local because the reader keeps
  // only a reference.
  const Json empty = Json::object();
  const Json& object = args.is_null() ? empty : args;
  if (!object.is_object()) {
    respond(refused("invalid arguments for command " + name + ": expected an object"));
    return;
  }
  ArgReader reader(object);
  CommandRun run = (*prepare)(reader);
  // Checked only after prepare returns, since prepare reads straight through and may have built
  // its work from empty values.
  if (reader.failed()) {
    respond(refused("invalid arguments for command " + name + ": " + reader.problem()));
    return;
  }
  if (log_) {
    for (const std::string& key : reader.unread_keys()) {
      log_("command " + name + " does not read the argument \"" + key + "\"");
    }
  }
  CallContext context{caller, events_};
  if (entry->kind == CommandKind::Sync) {
    respond(run_command(run, context));
    return;
  }
  // dispatch() returns before this runs, so the closure owns the work, the context, the responder
  // and a copy of the post function, and does not touch the Dispatcher. The context still refers
  // to the event sink, which must outlive the queued work.
  asio::post(workers_, [run = std::move(run), context = std::move(context),
                        respond = std::move(respond), post = post_to_main_]() mutable {
    Answer answer = run_command(run, context);
    post([respond = std::move(respond), answer = std::move(answer)]() mutable {
      respond(std::move(answer));
    });
  });
}

}  // namespace korrin::shell
