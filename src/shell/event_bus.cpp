/*
 * Keeps the subscribers in a list guarded by a mutex and delivers each validly named event on the
 * sender's thread, in order of subscription. publish() reports a bad name to its caller; emit()
 * takes the same path and discards the status.
 */
#include "shell/event_bus.h"

#include <algorithm>

namespace korrin::shell {
namespace {

bool is_event_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '/' || c == ':' || c == '_';
}

}  // namespace

bool is_valid_event_name(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), is_event_name_char);
}

EventBus::SubscriptionId EventBus::subscribe(Subscriber subscriber) {
  std::lock_guard lock(mutex_);
  subscribers_.emplace_back(next_id_, std::move(subscriber));
  // Ids count up under the lock and are not handed out again, so an old id cannot remove a later
  // subscriber.
  return next_id_++;
}

void EventBus::unsubscribe(SubscriptionId id) {
  std::lock_guard lock(mutex_);
  std::erase_if(subscribers_, [id](const auto& entry) { return entry.first == id; });
}

Status EventBus::publish(const std::string& name, const Json& payload) {
  if (!is_valid_event_name(name)) {
    return Error{"invalid event name \"" + name +
                 "\": only letters, digits, \"-\", \"/\", \":\" and \"_\" are allowed"};
  }
  // Delivered outside the lock so a subscriber may subscribe, unsubscribe or emit in turn.
  std::vector<Subscriber> targets;
  {
    std::lock_guard lock(mutex_);
    for (const auto& entry : subscribers_) targets.push_back(entry.second);
  }
  // Works on copies, so a subscriber removed after the copying can still get this event; whatever
  // it captured by reference must stay alive until then.
  for (const Subscriber& target : targets) target(name, payload);
  return ok_status();
}

void EventBus::emit(const std::string& name, const Json& payload) { (void)publish(name, payload); }

}  // namespace korrin::shell
