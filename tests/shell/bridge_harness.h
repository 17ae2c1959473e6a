#pragma once
// A dispatcher wired the way korrin-cli wires it: async work on a real worker pool, answers
// handed back to the test thread, events recorded.
#include <asio/thread_pool.hpp>
#include <future>
#include <string>
#include <utility>
#include <vector>

#include "shell/dispatcher.h"
#include "shell/event_bus.h"

namespace korrin::shell::testing {

struct RecordedEvent {
  std::string name;
  Json payload;
};

class BridgeHarness {
 public:
  BridgeHarness() {
    events.subscribe([this](const std::string& name, const Json& payload) {
      recorded.push_back({name, payload});
    });
  }
  ~BridgeHarness() { workers.join(); }

  // Dispatches one call and waits for its answer.
  Answer call(const std::string& caller, const std::string& command,
              const Json& args = Json::object()) {
    std::promise<Answer> answer;
    auto future = answer.get_future();
    dispatcher.dispatch(caller, command, args,
                        [&answer](Answer a) { answer.set_value(std::move(a)); });
    return future.get();
  }

  CommandRegistry registry;
  EventBus events;
  std::vector<RecordedEvent> recorded;
  asio::thread_pool workers{2};
  Dispatcher dispatcher{registry, events, workers, [](std::function<void()> f) { f(); }};
};

}  // namespace korrin::shell::testing
