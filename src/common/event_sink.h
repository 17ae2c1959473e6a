#pragma once
// Where application events go: to every window in the program, to a file or a list in tools and
// tests. Modules that send events know only this.
#include <string>

#include "common/json_number.h"

namespace korrin {

class EventSink {
 public:
  virtual ~EventSink() = default;
  // Sends one event; a failure to deliver is the sink's business and never the sender's.
  virtual void emit(const std::string& name, const Json& payload) = 0;
};

}  // namespace korrin
