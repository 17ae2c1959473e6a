#pragma once
// One accepted connection: its non-blocking socket, its TLS session on the download origin, the
// bytes read but not used yet, and the addresses the routes see.
#include <openssl/ssl.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace korrin::server {

class Connection {
 public:
  enum class Io { Done, WantRead, WantWrite, Closed };

  // Takes over `fd`; `tls` is null for plain HTTP.
  Connection(int fd, SSL_CTX* tls);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  int fd() const { return fd_; }
  bool is_tls() const { return ssl_ != nullptr; }
  const std::string& remote_ip() const { return remote_ip_; }
  int remote_port() const { return remote_port_; }
  const std::string& local_ip() const { return local_ip_; }
  int local_port() const { return local_port_; }

  // TLS: moves the handshake on without waiting. Plain connections are Done at once.
  Io handshake();
  // Appends what has arrived, at least `max` bytes when that much is there, to `pending`.
  Io read_some(std::size_t max);
  // Writes all of `data`; gives up when the client takes nothing for `stall`.
  bool write_all(std::string_view data, std::chrono::milliseconds stall);
  // Writes what the socket takes now and drops the rest: for the reception's own short answers.
  void write_now(std::string_view data);
  // Ends the writing side, so the client sees the end of the answer; reading goes on.
  void shutdown_writes();
  // False once a write failed: the client is gone or stopped reading.
  bool writable() const { return !broken_; }

  std::string pending;  // read from the client, not yet part of a request

 private:
  // Waits for the socket to become readable or writable, as the last TLS call asked.
  bool wait_for(Io io, std::chrono::milliseconds stall) const;

  int fd_;
  SSL* ssl_ = nullptr;
  bool broken_ = false;
  std::string remote_ip_, local_ip_;
  int remote_port_ = 0, local_port_ = 0;
};

}  // namespace korrin::server
