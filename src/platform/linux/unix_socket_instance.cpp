#include "platform/linux/unix_socket_instance.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <optional>

namespace korrin::platform::linux_desktop {
namespace {

constexpr char kActivate[] = "activate\n";
constexpr char kDone[] = "k";

// An abstract address: a leading NUL, then the name, not NUL-terminated.
socklen_t abstract_address(const std::string& name, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  const std::size_t length = std::min(name.size(), sizeof address.sun_path - 1);
  std::memcpy(address.sun_path + 1, name.data(), length);
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
}

std::optional<std::filesystem::path> program_of(pid_t pid) {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
  if (error) return std::nullopt;
  return path;
}

// Only a start of the same program file by the same user is answered: a copy installed
// elsewhere is another program that merely shares the name.
bool same_user_and_program(int connection) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
  if (peer.uid != getuid()) return false;
  const auto theirs = program_of(peer.pid);
  return theirs && theirs == program_of(getpid());
}

}  // namespace

UnixSocketInstanceClaim::UnixSocketInstanceClaim(std::string identifier,
                                                 std::function<void()> on_activate)
    : name_(identifier + ".single-instance." + std::to_string(getuid())),
      on_activate_(std::move(on_activate)) {}

UnixSocketInstanceClaim::~UnixSocketInstanceClaim() { release(); }

InstanceClaim::Outcome UnixSocketInstanceClaim::claim() {
  if (listener_ >= 0) return Outcome::Owned;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Outcome::Unavailable;
  sockaddr_un address;
  const socklen_t length = abstract_address(name_, address);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
    const int error = errno;
    close(fd);
    return error == EADDRINUSE ? Outcome::HeldElsewhere : Outcome::Unavailable;
  }
  if (listen(fd, 8) != 0) {
    close(fd);
    return Outcome::Unavailable;
  }
  listener_ = fd;
  server_ = std::thread([this] { serve(); });
  return Outcome::Owned;
}

void UnixSocketInstanceClaim::serve() {
  for (;;) {
    const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;  // the listener was shut down
    }
    // A caller that connects and stays silent must not keep the next start waiting.
    const timeval patience{1, 0};
    setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    // The caller waits for the answer, so its program can still be looked at here.
    char message[sizeof kActivate] = {};
    const bool activate = same_user_and_program(connection) &&
                          recv(connection, message, sizeof kActivate - 1, MSG_WAITALL) ==
                              static_cast<ssize_t>(sizeof kActivate - 1) &&
                          std::memcmp(message, kActivate, sizeof kActivate - 1) == 0;
    if (activate) {
      on_activate_();
      (void)send(connection, kDone, 1, MSG_NOSIGNAL);
    }
    close(connection);
  }
}

bool UnixSocketInstanceClaim::ask_owner_to_activate() {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const timeval patience{2, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  sockaddr_un address;
  const socklen_t length = abstract_address(name_, address);
  char answer = 0;
  const bool answered = connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
                        send(fd, kActivate, sizeof kActivate - 1, MSG_NOSIGNAL) ==
                            static_cast<ssize_t>(sizeof kActivate - 1) &&
                        recv(fd, &answer, 1, 0) == 1 && answer == kDone[0];
  close(fd);
  return answered;
}

void UnixSocketInstanceClaim::release() {
  if (listener_ < 0) return;
  // Wakes the server thread out of accept().
  shutdown(listener_, SHUT_RDWR);
  if (server_.joinable()) server_.join();
  close(listener_);
  listener_ = -1;
}

}  // namespace korrin::platform::linux_desktop
