#pragma once
// The performance status that every window was sent last, for a window that opens later: the
// bubble is drawn after the start has sent "loaded" and "waiting", and asks for it.
#include <mutex>
#include <string>

#include "common/json_number.h"

namespace korrin::ingame {

class LastStatus {
 public:
  // Keeps the payload of a status event, whether the performance or a page sent it; other
  // events, and payloads without one of the eight phases, change nothing.
  void note(const std::string& event, const Json& payload);
  // The last status, or null when none was sent since the program started.
  Json get() const;

 private:
  mutable std::mutex mutex_;
  Json last_;
};

}  // namespace korrin::ingame
