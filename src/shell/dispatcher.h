#pragma once
// The one entry point of every command call from a page. In order: the caller's window must hold
// the command's permission set, a module must have registered the command, and the arguments
// must be readable; a call that fails any of these is refused and nothing runs. Then a sync
// command runs on the calling (main) thread before dispatch() returns, and an async command runs
// on the worker pool and its answer is posted back to the main thread.
#include <asio/thread_pool.hpp>
#include <functional>
#include <string>
#include <string_view>

#include "common/event_sink.h"
#include "common/json_number.h"
#include "shell/command_registry.h"

namespace korrin::shell {

struct Answer {
  enum class Kind { Value, Failed, Refused };
  Kind kind = Kind::Value;
  // The command's result when kind is Value.
  Json value;
  // The command's error text (Failed) or the bridge's reason for refusing (Refused).
  std::string text;
};

using Responder = std::function<void(Answer)>;
// Runs a function on the main thread, later.
using PostToMain = std::function<void(std::function<void()>)>;
// Where a development build notes an argument key that the called command never read.
using DevelopmentLog = std::function<void(const std::string&)>;

// Standard error in a development build; nothing in a release build.
DevelopmentLog development_log();

class Dispatcher {
 public:
  Dispatcher(const CommandRegistry& registry, EventSink& events, asio::thread_pool& workers,
             PostToMain post_to_main, DevelopmentLog log = development_log())
      : registry_(registry),
        events_(events),
        workers_(workers),
        post_to_main_(std::move(post_to_main)),
        log_(std::move(log)) {}

  // `caller` is the label of the window whose web view delivered the message, never a label the
  // page wrote. `respond` is called exactly once, always on the main thread.
  void dispatch(const std::string& caller, std::string_view command, const Json& args,
                Responder respond);

 private:
  const CommandRegistry& registry_;
  EventSink& events_;
  asio::thread_pool& workers_;
  PostToMain post_to_main_;
  DevelopmentLog log_;
};

}  // namespace korrin::shell
