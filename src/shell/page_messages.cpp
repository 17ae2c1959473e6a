/*
 * Decodes one bridge message and routes it by kind. A command call goes to the dispatcher, whose
 * callback carries the answer back to the page; an event is published and answered at once from
 * the resulting status. Whatever fits neither shape gets an error reply.
 */
#include "shell/page_messages.h"

namespace korrin::shell {

void handle_page_message(Dispatcher& dispatcher, EventBus& events, const std::string& label,
                         const std::string& message, PageReply reply) {
  // With exceptions off, malformed text yields a discarded value, which is not an object, so the
  // kind stays empty and the last reply answers it.
  const Json parsed = Json::parse(message, nullptr, /*allow_exceptions=*/false);
  const std::string kind =
      parsed.is_object() && parsed.contains("kind") && parsed["kind"].is_string()
          ? parsed["kind"].get<std::string>()
          : "";
  if (kind == "invoke" && parsed.contains("cmd") && parsed["cmd"].is_string()) {
    const Json args = parsed.contains("args") ? parsed["args"] : Json::object();
    // The reply is moved into the callback here, so this branch must return without using it
    // again.
    dispatcher.dispatch(label, parsed["cmd"].get<std::string>(), args,
                        [reply = std::move(reply)](Answer answer) {
                          if (answer.kind == Answer::Kind::Value) {
                            reply(true, answer.value.dump());
                          } else {
                            reply(false, answer.text);
                          }
                        });
    return;
  }
  if (kind == "emit" && parsed.contains("name") && parsed["name"].is_string()) {
    const Json payload = parsed.contains("payload") ? parsed["payload"] : Json();
    const Status sent = events.publish(parsed["name"].get<std::string>(), payload);
    reply(sent.ok(), sent.ok() ? "null" : sent.error());
    return;
  }
  reply(false, "unreadable bridge message");
}

}  // namespace korrin::shell
