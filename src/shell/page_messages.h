#pragma once
// What pages send over the bridge besides window operations: command calls
// {"kind": "invoke", "cmd": name, "args": object} and events {"kind": "emit", "name": name,
// "payload": value}. The label is the one the platform attached to the message's web view.
#include <functional>
#include <string>

#include "shell/dispatcher.h"
#include "shell/event_bus.h"

namespace korrin::shell {

// Answers exactly once: ok with the result's JSON text, or an error text.
using PageReply = std::function<void(bool ok, const std::string& json_or_error)>;

void handle_page_message(Dispatcher& dispatcher, EventBus& events, const std::string& label,
                         const std::string& message, PageReply reply);

}  // namespace korrin::shell
