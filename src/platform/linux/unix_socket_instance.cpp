#include "platform/linux/unix_socket_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include "common/result.h"

namespace korrin::platform::linux_desktop {
namespace {

namespace fs = std::filesystem;

constexpr char kActivate[] = "activate\n";
constexpr char kDone[] = "k";

std::string system_text(int error) { return std::strerror(error); }

// A file descriptor that closes itself.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_;
};

// Opens `dir` when it is a directory (not a link to one) of this account that nobody else may
// enter; the error says why not. Everything after goes through the open directory, so the
// directory checked is the one used.
Result<Fd> open_private_directory(const fs::path& dir) {
  Fd fd(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) {
    return Error{errno == ELOOP     ? "a symbolic link"
                 : errno == ENOTDIR ? "not a directory"
                                    : system_text(errno)};
  }
  struct stat status {};
  if (fstat(fd.get(), &status) != 0) return Error{system_text(errno)};
  if (status.st_uid != geteuid()) return Error{"owned by another account"};
  if ((status.st_mode & 077) != 0) return Error{"open to other accounts"};
  return fd;
}

struct SocketDirectory {
  Fd fd;
  fs::path path;
};

// The runtime directory when it is safe, else the program's own directory below the user's data
// directory (made when missing). Never a directory that every account shares, such as /tmp.
Result<SocketDirectory> socket_directory(const InstanceClaimPlaces& places,
                                         const std::string& identifier) {
  std::string refused;
  if (places.runtime_dir.empty()) {
    refused = "XDG_RUNTIME_DIR is not set";
  } else if (!places.runtime_dir.is_absolute()) {
    refused = "XDG_RUNTIME_DIR is not an absolute path";
  } else {
    auto runtime = open_private_directory(places.runtime_dir);
    if (runtime) return SocketDirectory{std::move(*runtime), places.runtime_dir};
    refused = places.runtime_dir.string() + ": " + runtime.error();
  }
  if (!places.data_home.is_absolute()) {
    return Error{refused + ", and there is no data directory to use instead"};
  }
  const fs::path own = places.data_home / identifier / "run";
  std::error_code ignored;
  fs::create_directories(own.parent_path(), ignored);
  if (mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) {
    return Error{refused + ", and " + own.string() + ": " + system_text(errno)};
  }
  auto fallback = open_private_directory(own);
  if (!fallback) return Error{refused + ", and " + own.string() + ": " + fallback.error()};
  return SocketDirectory{std::move(*fallback), own};
}

// The socket `name` in the open directory `directory`, through the process's view of its own
// descriptors: short whatever the directory's path, and always the directory that was checked.
std::string path_in(int directory, const std::string& name) {
  return "/proc/self/fd/" + std::to_string(directory) + "/" + name;
}

bool fits_in_address(const std::string& path) {
  return path.size() < sizeof(sockaddr_un::sun_path);
}

sockaddr_un address_in(int directory, const std::string& name) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path_in(directory, name).copy(address.sun_path, sizeof address.sun_path - 1);
  return address;
}

int bind_in(int fd, int directory, const std::string& name) {
  const sockaddr_un address = address_in(directory, name);
  return bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

// A connection to whoever listens on `name`, or -1 with errno set. Waits at most two seconds for
// a listener that is too busy to take it.
Fd connect_in(int directory, const std::string& name) {
  Fd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return fd;
  const timeval patience{2, 0};
  setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
  setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  const sockaddr_un address = address_in(directory, name);
  if (connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const int error = errno;
    fd = Fd();
    errno = error;
  }
  return fd;
}

// The process at the other end of a connection: for a start, the one that listens; for the
// owner, the one that connected.
std::optional<ucred> peer_of(int connection) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return std::nullopt;
  return peer;
}

bool same_account(int connection) {
  const auto peer = peer_of(connection);
  return peer && peer->uid == geteuid();
}

std::optional<fs::path> program_of(pid_t pid) {
  std::error_code error;
  auto path = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
  if (error) return std::nullopt;
  return path;
}

// Only a start of the same program file by the same user is answered: a copy installed
// elsewhere is another program that merely shares the name.
bool same_account_and_program(int connection) {
  const auto peer = peer_of(connection);
  if (!peer || peer->uid != geteuid()) return false;
  const auto theirs = program_of(peer->pid);
  return theirs && theirs == program_of(getpid());
}

// Claims and releases of the same name take turns, so that two starts that both find a stale
// socket cannot both replace it.
class TurnLock {
 public:
  TurnLock(int directory, const std::string& name)
      : fd_(openat(directory, (name + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                   0600)) {
    int locked = -1;
    while (fd_ && (locked = flock(fd_.get(), LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (locked != 0) {
      error_ = errno;
      fd_ = Fd();
    }
  }
  bool held() const { return static_cast<bool>(fd_); }
  int error() const { return error_; }

 private:
  Fd fd_;  // closing it unlocks
  int error_ = 0;
};

}  // namespace

InstanceClaimPlaces InstanceClaimPlaces::from_environment() {
  InstanceClaimPlaces places;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) places.runtime_dir = runtime;
  const char* data = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  if (data && *data) {
    places.data_home = data;
  } else if (home && *home) {
    places.data_home = fs::path(home) / ".local" / "share";
  }
  return places;
}

UnixSocketInstanceClaim::UnixSocketInstanceClaim(std::string identifier,
                                                 std::function<void()> on_activate,
                                                 InstanceClaimPlaces places)
    : socket_name_(identifier + ".single-instance"),
      identifier_(std::move(identifier)),
      on_activate_(std::move(on_activate)),
      places_(std::move(places)) {}

UnixSocketInstanceClaim::~UnixSocketInstanceClaim() {
  release();
  if (directory_ >= 0) close(directory_);
}

InstanceClaim::Outcome UnixSocketInstanceClaim::unavailable(std::string reason) {
  unavailable_reason_ = std::move(reason);
  return Outcome::Unavailable;
}

InstanceClaim::Outcome UnixSocketInstanceClaim::claim() {
  if (listener_ >= 0) return Outcome::Owned;
  if (directory_ >= 0) close(directory_);
  directory_ = -1;
  socket_path_.clear();
  auto directory = socket_directory(places_, identifier_);
  if (!directory) return unavailable(directory.error());
  directory_ = directory->fd.release();
  socket_path_ = directory->path / socket_name_;
  const auto failed = [this](int error) {
    return unavailable(socket_path_.string() + ": " + system_text(error));
  };
  if (!fits_in_address(path_in(directory_, socket_name_))) return failed(ENAMETOOLONG);
  const TurnLock turn(directory_, socket_name_);
  if (!turn.held()) return failed(turn.error());

  Fd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return failed(errno);
  if (bind_in(fd.get(), directory_, socket_name_) != 0) {
    if (errno != EADDRINUSE) return failed(errno);
    // The name is taken: by a running copy, by a copy that died without removing it, or by a
    // process of another account that root let in. Only a copy of this account counts.
    const Fd owner = connect_in(directory_, socket_name_);
    if (owner && same_account(owner.get())) return Outcome::HeldElsewhere;
    // Anything but a refusal (nobody listens) may be a running copy too busy to answer.
    if (!owner && errno != ECONNREFUSED && errno != ENOENT && errno != EPROTOTYPE) {
      return failed(errno);
    }
    if (unlinkat(directory_, socket_name_.c_str(), 0) != 0 && errno != ENOENT) return failed(errno);
    if (bind_in(fd.get(), directory_, socket_name_) != 0) return failed(errno);
  }
  struct stat status {};
  if (listen(fd.get(), 8) != 0 ||
      fstatat(directory_, socket_name_.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    const int error = errno;
    unlinkat(directory_, socket_name_.c_str(), 0);
    return failed(error);
  }
  socket_device_ = status.st_dev;
  socket_inode_ = status.st_ino;
  listener_ = fd.release();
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
    const bool activate = same_account_and_program(connection) &&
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
  if (directory_ < 0) return false;
  const Fd owner = connect_in(directory_, socket_name_);
  // The owner's account is checked again: the message goes to nobody else.
  char answer = 0;
  return owner && same_account(owner.get()) &&
         send(owner.get(), kActivate, sizeof kActivate - 1, MSG_NOSIGNAL) ==
             static_cast<ssize_t>(sizeof kActivate - 1) &&
         recv(owner.get(), &answer, 1, 0) == 1 && answer == kDone[0];
}

void UnixSocketInstanceClaim::release() {
  if (listener_ < 0) return;
  {
    // Between two claims, so that none finds the file of a stopped listener and replaces it
    // while this removes it. Only the file this process made is removed.
    const TurnLock turn(directory_, socket_name_);
    struct stat status {};
    if (fstatat(directory_, socket_name_.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        status.st_dev == socket_device_ && status.st_ino == socket_inode_) {
      unlinkat(directory_, socket_name_.c_str(), 0);
    }
    // Wakes the server thread out of accept().
    shutdown(listener_, SHUT_RDWR);
  }
  if (server_.joinable()) server_.join();
  close(listener_);
  listener_ = -1;
}

}  // namespace korrin::platform::linux_desktop
