#pragma once
// The single-instance claim on Linux: a listening Unix socket in the abstract namespace, named
// after the program and the user. The kernel frees the name when the owner exits, also after a
// crash, so there is never a stale claim. Only starts of the same program file by the same user
// are listened to; others find the name taken and end without bringing anything forward.
#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "platform/single_instance.h"

namespace korrin::platform::linux_desktop {

class UnixSocketInstanceClaim final : public InstanceClaim {
 public:
  // `on_activate` runs on a thread of the claim's own for each activation request.
  UnixSocketInstanceClaim(std::string identifier, std::function<void()> on_activate);
  ~UnixSocketInstanceClaim() override;

  Outcome claim() override;
  bool ask_owner_to_activate() override;
  void release() override;

 private:
  void serve();

  std::string name_;
  std::function<void()> on_activate_;
  int listener_ = -1;
  std::thread server_;
};

}  // namespace korrin::platform::linux_desktop
