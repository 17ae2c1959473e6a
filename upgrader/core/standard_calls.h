#pragma once
// The calls every real backend makes the same way through the C++ library: the standard error
// stream, sleeping and the steady clock.
#include <cstdio>
#include <thread>

#include "core/platform.h"

namespace upgrader {

class StandardCalls : public Platform {
 public:
  void log(const std::string& text) override { std::fputs(text.c_str(), stderr); }
  void sleep(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
  std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }
};

}  // namespace upgrader
