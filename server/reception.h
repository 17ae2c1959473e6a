#pragma once
// The reception of one origin: a single thread that holds every open connection while its
// request arrives, however slowly, and hands only complete requests to the worker threads. A
// request must arrive within its time from its first byte; an idle connection is closed after
// the keep-alive time. The open connections and the bodies being held are bounded for the whole
// process, so no client can take the workers, the file descriptors or the memory.
#include <openssl/ssl.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "connection.h"
#include "request_reader.h"

namespace korrin::server {

using SteadyTime = std::chrono::steady_clock::time_point;

// An open connection and the request it is sending.
struct Visitor {
  enum class Phase { Handshake, Idle, Receiving, Draining };

  Visitor(int fd, SSL_CTX* tls, const RequestLimits& limits);
  ~Visitor();  // gives back its connection slot and its share of the body budget
  Visitor(const Visitor&) = delete;
  Visitor& operator=(const Visitor&) = delete;

  // Makes room for `bytes` more body bytes in the process's budget; false when it is spent.
  bool charge_body(std::size_t bytes);
  void release_body();

  Connection connection;
  RequestReader reader;
  Phase phase;
  SteadyTime deadline;
  std::size_t answered = 0;      // requests answered on this connection
  std::size_t body_charged = 0;  // body bytes counted against the budget
  bool in_body = false;          // the body is arriving: its time was added, 100 Continue sent
  bool wants_write = false;      // TLS waits for the socket to take bytes
};

struct ReceptionSettings {
  RequestLimits limits;
  std::chrono::seconds receive_time{20};  // the head, and the body at its minimum rate on top
  std::chrono::seconds idle_time{5};      // between requests on a kept connection
  // Sent with the reception's own refusals too (the cross-origin headers).
  std::vector<std::pair<std::string, std::string>> refusal_headers;
};

class Reception {
 public:
  // Called on the reception's thread with a complete request; the visitor comes back through
  // finish().
  using Dispatch = std::function<void(std::unique_ptr<Visitor>)>;

  Reception(ReceptionSettings settings, SSL_CTX* tls, Dispatch dispatch);
  ~Reception();
  Reception(const Reception&) = delete;
  Reception& operator=(const Reception&) = delete;

  void start();
  // Closes every connection it holds; connections that arrive or come back later are closed.
  void stop();
  // From any thread: a newly accepted socket.
  void adopt(int fd);
  // From any thread, once the request was answered: the connection waits for the next request,
  // or is closed when `keep` is false.
  void finish(std::unique_ptr<Visitor> visitor, bool keep);

 private:
  void run();
  void take_arrivals();
  void on_ready(Visitor& visitor);
  void consume(Visitor& visitor);
  void refuse(Visitor& visitor, int status, const char* message);
  void drop(Visitor& visitor);
  void watch(Visitor& visitor, int operation);
  void set_deadline(Visitor& visitor, SteadyTime deadline);
  void sweep(SteadyTime now);

  ReceptionSettings settings_;
  SSL_CTX* tls_;
  Dispatch dispatch_;
  int epoll_ = -1, wake_ = -1;
  std::thread thread_;
  std::mutex mutex_;
  bool stopping_ = false;                             // under mutex_
  std::vector<std::unique_ptr<Visitor>> arrivals_;    // under mutex_: new and returned visitors
  std::map<int, std::unique_ptr<Visitor>> visitors_;  // the reception thread's own
  SteadyTime earliest_ = SteadyTime::max();           // the nearest deadline
};

}  // namespace korrin::server
