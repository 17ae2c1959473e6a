#pragma once
// An event sink that keeps every event with the clock's time at which it was sent.
#include <mutex>
#include <string>
#include <vector>

#include "common/event_sink.h"
#include "platform/clock.h"

namespace korrin::ingame::testing {

struct SentEvent {
  platform::Nanos t;
  std::string name;
  Json payload;
};

class RecordingSink : public EventSink {
 public:
  explicit RecordingSink(platform::Clock& clock) : clock_(clock) {}

  void emit(const std::string& name, const Json& payload) override {
    std::lock_guard lock(mutex_);
    events_.push_back({clock_.now(), name, payload});
  }

  std::vector<SentEvent> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

  // The "harmonica-ingame" payloads in order.
  std::vector<Json> statuses() const {
    std::vector<Json> out;
    for (const SentEvent& e : events())
      if (e.name == "harmonica-ingame") out.push_back(e.payload);
    return out;
  }

  // The phases in order, runs of one phase counted once.
  std::vector<std::string> phases() const {
    std::vector<std::string> out;
    for (const Json& s : statuses()) {
      const std::string phase = s["phase"];
      if (out.empty() || out.back() != phase) out.push_back(phase);
    }
    return out;
  }

 private:
  platform::Clock& clock_;
  mutable std::mutex mutex_;
  std::vector<SentEvent> events_;
};

}  // namespace korrin::ingame::testing
