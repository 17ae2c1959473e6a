/*
 * Moves bytes between one non-blocking socket and its owner, through OpenSSL when a context is
 * given and straight through the socket otherwise. Both ways end in the same `Io` outcomes, so the
 * owner can wait for the direction named and call again; only `write_all` does that waiting
 * itself. Once `broken_` is set it stays set, and the handshake and both writers then stop at
 * once. OpenSSL's error queue belongs to the thread, not to the session, so it is emptied before
 * each handshake, read and write step.
 */
#include "connection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace korrin::server {
namespace {

// Leaves `ip` and `port` as they were when the socket has no such address, for instance when the
// client has already left.
void address_of(int fd, bool peer, std::string& ip, int& port) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  auto* raw = reinterpret_cast<sockaddr*>(&address);
  if ((peer ? getpeername(fd, raw, &length) : getsockname(fd, raw, &length)) != 0) return;
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
    inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
    port = ntohs(v4->sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
    inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    port = ntohs(v6->sin6_port);
  }
  ip = text;
}

// Must directly follow the TLS call that gave `result`, on the same thread. A read may ask for a
// write and the reverse, so callers heed the direction returned; an orderly end and a failure both
// become Closed.
Connection::Io tls_outcome(SSL* ssl, int result) {
  switch (SSL_get_error(ssl, result)) {
    case SSL_ERROR_WANT_READ:
      return Connection::Io::WantRead;
    case SSL_ERROR_WANT_WRITE:
      return Connection::Io::WantWrite;
    default:
      return Connection::Io::Closed;
  }
}

}  // namespace

Connection::Connection(int fd, SSL_CTX* tls) : fd_(fd) {
  // Without this a slow client would hold the thread inside a read or write, and the stall limit
  // would never come into play.
  fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
  address_of(fd_, true, remote_ip_, remote_port_);
  address_of(fd_, false, local_ip_, local_port_);
  if (tls) {
    ssl_ = SSL_new(tls);
    if (ssl_) {
      SSL_set_fd(ssl_, fd_);
      SSL_set_accept_state(ssl_);
    } else {
      broken_ = true;
    }
  }
}

Connection::~Connection() {
  if (ssl_) {
    ERR_clear_error();
    if (SSL_is_init_finished(ssl_) && !broken_) SSL_shutdown(ssl_);
    SSL_free(ssl_);
    ERR_clear_error();
  }
  ::close(fd_);
}

Connection::Io Connection::handshake() {
  // Tested before `ssl_`: when SSL_new failed there is no session either, and the connection would
  // otherwise pass for a plain one.
  if (broken_) return Io::Closed;
  if (!ssl_) return Io::Done;
  ERR_clear_error();
  const int result = SSL_accept(ssl_);
  return result == 1 ? Io::Done : tls_outcome(ssl_, result);
}

Connection::Io Connection::read_some(std::size_t max) {
  char buffer[16 * 1024];
  // `max` is a threshold, not a cap: with 20,000 a plain socket may give 16,384 bytes and then as
  // many again.
  std::size_t total = 0;
  // A TLS record already decrypted would not wake the reception again, so it is read whole.
  while (total < max || (ssl_ && SSL_pending(ssl_) > 0)) {
    Io stop = Io::Done;
    if (ssl_) {
      ERR_clear_error();
      const int n = SSL_read(ssl_, buffer, sizeof buffer);
      if (n > 0) {
        pending.append(buffer, static_cast<std::size_t>(n));
        total += static_cast<std::size_t>(n);
        continue;
      }
      stop = tls_outcome(ssl_, n);
    } else {
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n > 0) {
        pending.append(buffer, static_cast<std::size_t>(n));
        total += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      // A recv of 0 is the client's end of stream and leaves errno unset, so errno counts only for
      // a negative result.
      stop = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? Io::WantRead : Io::Closed;
    }
    // What came before the end or the pause is used first; the end is seen on the next read.
    return total > 0 ? Io::Done : stop;
  }
  return Io::Done;
}

// The limit holds for each wait, not for the whole: a client that keeps taking a little can make
// this last much longer than `stall`.
bool Connection::write_all(std::string_view data, std::chrono::milliseconds stall) {
  while (!data.empty()) {
    if (broken_) return false;
    Io waiting = Io::Closed;
    if (ssl_) {
      ERR_clear_error();
      // The length is an int, so larger data takes several calls. A retry after a wait passes the
      // same pointer and length, as OpenSSL requires, because `data` moves on only after success.
      const int n = SSL_write(ssl_, data.data(),
                              static_cast<int>(std::min<std::size_t>(data.size(), INT_MAX)));
      if (n > 0) {
        data.remove_prefix(static_cast<std::size_t>(n));
        continue;
      }
      waiting = tls_outcome(ssl_, n);
    } else {
      const ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
      if (n > 0) {
        data.remove_prefix(static_cast<std::size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) waiting = Io::WantWrite;
    }
    if (waiting == Io::Closed || !wait_for(waiting, stall)) broken_ = true;
  }
  return !broken_;
}

// Returns at the first refusal, whatever its reason, and does not mark the connection broken.
void Connection::write_now(std::string_view data) {
  while (!data.empty() && !broken_) {
    ssize_t n = 0;
    if (ssl_) {
      ERR_clear_error();
      n = SSL_write(ssl_, data.data(),
                    static_cast<int>(std::min<std::size_t>(data.size(), INT_MAX)));
    } else {
      n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
    }
    if (n <= 0) return;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
}

void Connection::shutdown_writes() {
  if (!ssl_) ::shutdown(fd_, SHUT_WR);
}

bool Connection::wait_for(Io io, std::chrono::milliseconds stall) const {
  // An error or hang-up also makes poll return above 0; the next read or write then reports it.
  pollfd waiting{fd_, static_cast<short>(io == Io::WantRead ? POLLIN : POLLOUT), 0};
  for (;;) {
    const int ready = ::poll(&waiting, 1, static_cast<int>(stall.count()));
    if (ready < 0 && errno == EINTR) continue;
    return ready > 0;
  }
}

}  // namespace korrin::server
