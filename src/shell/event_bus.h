#pragma once
// Application events: every event goes to every subscriber (each open window, or the event file
// of korrin-cli). Senders may be on any thread; a subscriber that touches a window brings the
// event to the main thread itself.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "common/event_sink.h"
#include "common/result.h"

namespace korrin::shell {

// Letters, digits, "-", "/", ":" and "_", at least one.
bool is_valid_event_name(std::string_view name);

class EventBus final : public EventSink {
 public:
  using Subscriber = std::function<void(const std::string& name, const Json& payload)>;
  using SubscriptionId = std::uint64_t;

  SubscriptionId subscribe(Subscriber subscriber);
  void unsubscribe(SubscriptionId id);

  // An event from a page: a name outside the allowed characters is refused and goes nowhere.
  Status publish(const std::string& name, const Json& payload);

  // An event from native code. Its names are fixed in the program, so an invalid one is a
  // programming error; it is dropped rather than sent.
  void emit(const std::string& name, const Json& payload) override;

 private:
  std::mutex mutex_;
  SubscriptionId next_id_ = 1;
  std::vector<std::pair<SubscriptionId, Subscriber>> subscribers_;
};

}  // namespace korrin::shell
