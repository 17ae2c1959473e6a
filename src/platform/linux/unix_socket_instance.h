#pragma once
// The single-instance claim on Linux: a listening Unix socket file named after the program, in a
// directory that only the user may enter (the runtime directory, else one of the program's own
// below the user's data directory), so no other account can take the name or answer in its place.
// A socket file left by a copy that crashed refuses connections and is replaced. Both sides check
// the account of the other: a start only believes an owner of its own account, and the owner only
// listens to starts of the same program file by the same account.
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "platform/single_instance.h"

namespace korrin::platform::linux_desktop {

// Where the claim's socket may live.
struct InstanceClaimPlaces {
  // $XDG_RUNTIME_DIR; used when it is an absolute path to a directory of the user's own that
  // nobody else may enter.
  std::filesystem::path runtime_dir;
  // $XDG_DATA_HOME, else ~/.local/share; the fallback directory is made below it.
  std::filesystem::path data_home;

  static InstanceClaimPlaces from_environment();
};

class UnixSocketInstanceClaim final : public InstanceClaim {
 public:
  // `on_activate` runs on a thread of the claim's own for each activation request.
  UnixSocketInstanceClaim(std::string identifier, std::function<void()> on_activate,
                          InstanceClaimPlaces places = InstanceClaimPlaces::from_environment());
  ~UnixSocketInstanceClaim() override;

  Outcome claim() override;
  std::string unavailable_reason() const override { return unavailable_reason_; }
  bool ask_owner_to_activate() override;
  void release() override;

  // The socket file of the last claim(); empty before it or when no safe directory was found.
  const std::filesystem::path& socket_path() const { return socket_path_; }

 private:
  Outcome unavailable(std::string reason);
  void serve();

  std::string socket_name_;
  std::string identifier_;
  std::function<void()> on_activate_;
  InstanceClaimPlaces places_;
  std::filesystem::path socket_path_;
  std::string unavailable_reason_;
  // The socket's directory, open since it was checked.
  int directory_ = -1;
  int listener_ = -1;
  // The socket file this process made, so that release() never removes another copy's.
  dev_t socket_device_ = 0;
  ino_t socket_inode_ = 0;
  std::thread server_;
};

}  // namespace korrin::platform::linux_desktop
