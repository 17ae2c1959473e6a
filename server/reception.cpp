/*
 * Runs an epoll loop on one thread that takes each socket through handshake, idling and receiving
 * up to dispatch, and takes it back once it is answered. Other threads reach the loop through
 * arrivals_ and the eventfd wake_: adopt() and finish() queue a visitor under mutex_ and signal,
 * and take_arrivals() moves the queue into visitors_. From there on_ready() reads, consume() feeds
 * the parser and waits, refuses or dispatches, and sweep() acts on deadlines that have passed. The
 * connection count and the held body bytes are atomics shared by the receptions of the whole
 * process.
 */
#include "reception.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <nlohmann/json.hpp>

namespace korrin::server {
namespace {

using std::chrono::steady_clock;

// Kept below FD_SETSIZE with room for the server's own files: the HTTP library still compares a
// connection's descriptor with it.
constexpr int kMaxConnections = 900;
// Bodies held at once, while they arrive or wait for a worker, over every origin.
constexpr std::size_t kBodyBudget = 256 * 1024 * 1024;
// A body must arrive at least this fast, on top of the time the head had.
constexpr std::size_t kMinBodyBytesPerSecond = 256 * 1024;
// After a refusal, what the client still sends is read and dropped this long: closing at once
// would reset the connection before the client read the answer.
constexpr std::chrono::seconds kDrainTime{5};
constexpr std::size_t kReadBytes = 64 * 1024;
// Epoll is level-triggered here, so sockets beyond the first 64 are reported again by the next
// wait.
constexpr int kMaxEvents = 64;

// Raised in adopt() before the Visitor exists and lowered by its destructor, so a visitor that is
// with a worker still counts.
std::atomic<int> open_connections{0};
std::atomic<std::size_t> held_body_bytes{0};

// A status without a case gets the phrase of 503, so a new refusal status needs its own case.
const char* reason(int status) {
  switch (status) {
    case 400:
      return "Bad Request";
    case 408:
      return "Request Timeout";
    case 413:
      return "Payload Too Large";
    case 414:
      return "URI Too Long";
    case 415:
      return "Unsupported Media Type";
    case 431:
      return "Request Header Fields Too Large";
    case 501:
      return "Not Implemented";
    default:
      return "Service Unavailable";
  }
}

std::string refusal_answer(int status, const char* message,
                           const std::vector<std::pair<std::string, std::string>>& headers) {
  const std::string body = nlohmann::json{{"success", false}, {"message", message}}.dump();
  std::string out = "HTTP/1.1 " + std::to_string(status) + " " + reason(status) +
                    "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " +
                    std::to_string(body.size()) + "\r\nConnection: close\r\n";
  for (const auto& [name, value] : headers) out += name + ": " + value + "\r\n";
  return out + "\r\n" + body;
}

}  // namespace

Visitor::Visitor(int fd, SSL_CTX* tls, const RequestLimits& limits)
    : connection(fd, tls), reader(limits), phase(tls ? Phase::Handshake : Phase::Idle) {}

Visitor::~Visitor() {
  release_body();
  --open_connections;
}

// Adds first and checks afterwards, so receptions charging at the same moment cannot both take the
// last room. With 250 MiB held, 10 more make 260, over the 256 allowed: the addition is undone and
// body_charged stays as it was.
bool Visitor::charge_body(std::size_t bytes) {
  if (held_body_bytes.fetch_add(bytes) + bytes > kBodyBudget) {
    held_body_bytes -= bytes;
    return false;
  }
  body_charged += bytes;
  return true;
}

// Zeroing the share makes a repeated call subtract nothing; the destructor calls this again after
// finish() or refuse().
void Visitor::release_body() {
  held_body_bytes -= body_charged;
  body_charged = 0;
}

Reception::Reception(ReceptionSettings settings, SSL_CTX* tls, Dispatch dispatch)
    : settings_(std::move(settings)), tls_(tls), dispatch_(std::move(dispatch)) {}

// The thread has to end before the descriptors close, because its loop waits on both of them.
Reception::~Reception() {
  if (thread_.joinable()) stop();
  if (epoll_ >= 0) ::close(epoll_);
  if (wake_ >= 0) ::close(wake_);
}

void Reception::start() {
  epoll_ = epoll_create1(EPOLL_CLOEXEC);
  wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (epoll_ < 0 || wake_ < 0) throw std::runtime_error("the reception cannot wait for sockets");
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.fd = wake_;
  epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &event);
  thread_ = std::thread([this] { run(); });
}

// Setting the flag and clearing the queue under one lock means that adopt() and finish() either
// queued before the clear or see the flag. The write ends a wait that could last a second, and the
// lock is released before the join because run() takes it too.
void Reception::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    arrivals_.clear();
  }
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto written = ::write(wake_, &one, sizeof one);
  thread_.join();
}

// The slot is taken before the check, so origins accepting at once cannot overshoot: with 900
// open, the next one counts 901, gives its slot back and is closed without an answer.
void Reception::adopt(int fd) {
  if (++open_connections > kMaxConnections) {
    --open_connections;
    ::close(fd);
    return;
  }
  auto visitor = std::make_unique<Visitor>(fd, tls_, settings_.limits);
  std::lock_guard lock(mutex_);
  if (stopping_) return;
  arrivals_.push_back(std::move(visitor));
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto written = ::write(wake_, &one, sizeof one);
}

// The parser starts afresh, but connection.pending is kept, since it may already hold the start of
// the next request.
void Reception::finish(std::unique_ptr<Visitor> visitor, bool keep) {
  visitor->release_body();
  if (!keep) return;
  visitor->reader = RequestReader(settings_.limits);
  visitor->in_body = false;
  visitor->phase = Visitor::Phase::Idle;
  std::lock_guard lock(mutex_);
  if (stopping_) return;
  arrivals_.push_back(std::move(visitor));
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto written = ::write(wake_, &one, sizeof one);
}

void Reception::run() {
  epoll_event events[kMaxEvents];
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) break;
    }
    const auto now = steady_clock::now();
    // The cast cuts fractions off, so a millisecond is added: a deadline 2.7 ms away waits 3 ms
    // instead of waking early and spinning. An overdue deadline gives 0.
    const auto wait =
        earliest_ == SteadyTime::max()
            ? std::chrono::milliseconds(1000)
            : std::clamp(std::chrono::duration_cast<std::chrono::milliseconds>(earliest_ - now) +
                             std::chrono::milliseconds(1),
                         std::chrono::milliseconds(0), std::chrono::milliseconds(1000));
    const int count = epoll_wait(epoll_, events, kMaxEvents, static_cast<int>(wait.count()));
    for (int i = 0; i < count; ++i) {
      if (events[i].data.fd == wake_) {
        // Reading resets the eventfd, and has to come before the queue is taken: a signal written
        // between the two would otherwise be wiped out with its visitor still queued.
        std::uint64_t signals = 0;
        [[maybe_unused]] const auto read = ::read(wake_, &signals, sizeof signals);
        take_arrivals();
        continue;
      }
      // A visitor dropped by an earlier event of this round is no longer found.
      const auto it = visitors_.find(events[i].data.fd);
      if (it != visitors_.end()) on_ready(*it->second);
    }
    sweep(steady_clock::now());
  }
  visitors_.clear();
}

void Reception::take_arrivals() {
  std::vector<std::unique_ptr<Visitor>> taken;
  {
    // The lock covers only the swap. consume() below may dispatch, and a dispatch that led
    // straight to finish() would lock mutex_ a second time on this thread.
    std::lock_guard lock(mutex_);
    taken.swap(arrivals_);
  }
  const auto now = steady_clock::now();
  for (auto& arrival : taken) {
    Visitor& visitor = *arrival;
    visitors_[visitor.connection.fd()] = std::move(arrival);
    watch(visitor, EPOLL_CTL_ADD);
    set_deadline(visitor, now + (visitor.phase == Visitor::Phase::Handshake ? settings_.receive_time
                                                                            : settings_.idle_time));
    // The next request may have come along with the last one.
    if (!visitor.connection.pending.empty()) consume(visitor);
  }
}

void Reception::on_ready(Visitor& visitor) {
  // EPOLLOUT is asked for only while TLS needs it; a socket that can take bytes would otherwise
  // wake the loop without pause.
  const auto wants = [&](Connection::Io io) {
    const bool write = io == Connection::Io::WantWrite;
    if (write != visitor.wants_write) {
      visitor.wants_write = write;
      watch(visitor, EPOLL_CTL_MOD);
    }
  };
  if (visitor.phase == Visitor::Phase::Handshake) {
    const auto io = visitor.connection.handshake();
    if (io == Connection::Io::Closed) return drop(visitor);
    wants(io);
    if (io != Connection::Io::Done) return;
    visitor.phase = Visitor::Phase::Idle;
    set_deadline(visitor, steady_clock::now() + settings_.idle_time);
  }
  // Also reached right after a finished handshake, because bytes the TLS library has already taken
  // off the socket raise no new event.
  const auto io = visitor.connection.read_some(kReadBytes);
  if (io == Connection::Io::Closed) return drop(visitor);
  wants(io);
  if (visitor.phase == Visitor::Phase::Draining) return visitor.connection.pending.clear();
  if (io == Connection::Io::Done) consume(visitor);
}

void Reception::consume(Visitor& visitor) {
  RequestReader& reader = visitor.reader;
  // Only the growth of the body is charged: going from 100,000 to 160,000 bytes charges 60,000.
  const auto before = reader.body().size();
  const auto used = reader.feed(visitor.connection.pending);
  visitor.connection.pending.erase(0, used);
  if (reader.body().size() > before && !visitor.charge_body(reader.body().size() - before))
    return refuse(visitor, 503, "服务繁忙，请稍后重试");
  switch (reader.state()) {
    case RequestReader::State::Waiting:
      return;
    case RequestReader::State::Refused:
      return refuse(visitor, reader.refusal().status, reader.refusal().message);
    default:
      break;
  }
  // Set only on leaving Idle, so later bytes of the same request do not push the deadline back.
  if (visitor.phase == Visitor::Phase::Idle) {
    visitor.phase = Visitor::Phase::Receiving;
    set_deadline(visitor, steady_clock::now() + settings_.receive_time);
  }
  if (reader.state() == RequestReader::State::Head) return;
  if (reader.state() == RequestReader::State::Body) {
    // Extends the deadline once per body: 10 MiB at 256 KiB per second adds 40 seconds, and less
    // than 256 KiB adds none.
    if (!visitor.in_body) {
      visitor.in_body = true;
      set_deadline(visitor, visitor.deadline + std::chrono::seconds(reader.expected_body() /
                                                                    kMinBodyBytesPerSecond));
      if (reader.wants_continue()) visitor.connection.write_now("HTTP/1.1 100 Continue\r\n\r\n");
    }
    return;
  }
  // Leaves the epoll set before the handover, so this thread gets no events for a connection a
  // worker is using. The visitor must not be touched after the dispatch.
  const int fd = visitor.connection.fd();
  epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
  auto node = visitors_.extract(fd);
  dispatch_(std::move(node.mapped()));
}

// A TLS visitor is destroyed in here, while a plain one stays on in Draining, so callers return
// without using the reference again.
void Reception::refuse(Visitor& visitor, int status, const char* message) {
  visitor.connection.write_now(refusal_answer(status, message, settings_.refusal_headers));
  visitor.release_body();
  visitor.reader = RequestReader(settings_.limits);
  if (visitor.connection.is_tls()) return drop(visitor);
  visitor.connection.shutdown_writes();
  visitor.connection.pending.clear();
  visitor.phase = Visitor::Phase::Draining;
  set_deadline(visitor, steady_clock::now() + kDrainTime);
}

void Reception::drop(Visitor& visitor) { visitors_.erase(visitor.connection.fd()); }

void Reception::watch(Visitor& visitor, int operation) {
  epoll_event event{};
  event.events = EPOLLIN | EPOLLRDHUP | (visitor.wants_write ? EPOLLOUT : 0U);
  event.data.fd = visitor.connection.fd();
  epoll_ctl(epoll_, operation, visitor.connection.fd(), &event);
}

// Only ever lowers earliest_. When a deadline moves later the old value stays behind, which costs
// one extra sweep that works it out anew.
void Reception::set_deadline(Visitor& visitor, SteadyTime deadline) {
  visitor.deadline = deadline;
  earliest_ = std::min(earliest_, deadline);
}

void Reception::sweep(SteadyTime now) {
  if (now < earliest_) return;
  earliest_ = SteadyTime::max();
  for (auto it = visitors_.begin(); it != visitors_.end();) {
    Visitor& visitor = *it->second;
    // Steps on first, because refuse() and drop() may erase the current entry; erasing from a map
    // leaves the other iterators valid.
    ++it;
    if (visitor.deadline > now) {
      earliest_ = std::min(earliest_, visitor.deadline);
    } else if (visitor.phase == Visitor::Phase::Receiving) {
      refuse(visitor, 408, "请求超时");
    } else {
      // Visitors in a handshake, idle or draining are closed without an answer.
      drop(visitor);
    }
  }
}

}  // namespace korrin::server
