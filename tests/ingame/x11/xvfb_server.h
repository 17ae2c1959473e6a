#pragma once
// An Xvfb of the test's own on a display number it picks itself, ended with the test.
#include <sys/types.h>

#include <memory>
#include <string>

namespace korrin::ingame::testing {

class XvfbServer {
 public:
  // Empty when the Xvfb program is not installed; throws when it is but does not come up.
  static std::unique_ptr<XvfbServer> start();
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  const std::string& display() const { return display_; }
  // The server dies at once, as when the desktop session ends.
  void kill_now();

 private:
  XvfbServer(pid_t pid, std::string display) : pid_(pid), display_(std::move(display)) {}

  pid_t pid_;
  std::string display_;
};

}  // namespace korrin::ingame::testing
