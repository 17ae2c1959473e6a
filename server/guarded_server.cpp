/*
 * Puts a Reception between the accept loop and the library's routing. Each accepted socket goes to
 * the reception, which hands back a Visitor once a request is complete, and a worker replays that
 * request to the library through an in-memory stream. The visitor then returns to the reception
 * with the decision whether its connection is kept. serve() creates the workers and the reception
 * that the other methods use, so the server must be bound before it and no socket can be processed
 * earlier.
 */
#include "guarded_server.h"

#include <algorithm>
#include <cstring>

#include "tls.h"

namespace korrin::server {
namespace {

// A client that takes no byte of an answer for this long is given up.
constexpr std::chrono::milliseconds kWriteStall{5000};

// The accept loop hands each socket straight on: the reception takes it without waiting.
class HandOver final : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> task) override { task(); }
  void shutdown() override {}
};

// One complete request as the library reads it, and the connection its answer goes to.
class RequestStream final : public httplib::Stream {
 public:
  // Keeps references, so the head, the body and the connection must outlive the stream. answer()
  // gives the visitor away only after the stream is gone.
  RequestStream(const std::string& head, const std::string& body, Connection& connection)
      : head_(head), body_(body), connection_(connection) {}

  bool is_readable() const override { return read_ < head_.size() + body_.size(); }
  bool is_writable() const override { return connection_.writable(); }

  // Serves head and body as one run of bytes, with read_ counting across both. With a head of 100
  // bytes and a body of 50, a read of 120 copies 100, then 20 from the start of the body. At the
  // end it returns 0.
  ssize_t read(char* ptr, size_t size) override {
    std::size_t copied = 0;
    while (copied < size && is_readable()) {
      const std::string& part = read_ < head_.size() ? head_ : body_;
      const std::size_t offset = read_ < head_.size() ? read_ : read_ - head_.size();
      const std::size_t n = std::min(size - copied, part.size() - offset);
      std::memcpy(ptr + copied, part.data() + offset, n);
      copied += n;
      read_ += n;
    }
    return static_cast<ssize_t>(copied);
  }

  ssize_t write(const char* ptr, size_t size) override {
    return connection_.write_all({ptr, size}, kWriteStall) ? static_cast<ssize_t>(size) : -1;
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = connection_.remote_ip();
    port = connection_.remote_port();
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    ip = connection_.local_ip();
    port = connection_.local_port();
  }
  socket_t socket() const override { return connection_.fd(); }

 private:
  const std::string& head_;
  const std::string& body_;
  Connection& connection_;
  std::size_t read_ = 0;
};

}  // namespace

GuardedServer::GuardedServer(Setup setup) : setup_(std::move(setup)), tls_(nullptr, SSL_CTX_free) {
  new_task_queue = [] { return new HandOver; };
  if (setup_.tls) tls_.reset(make_tls_context(setup_.tls->first, setup_.tls->second));
}

GuardedServer::~GuardedServer() = default;

bool GuardedServer::is_valid() const { return !setup_.tls || tls_ != nullptr; }

void GuardedServer::set_common_headers(httplib::Headers headers) {
  // Copied before the move below, which leaves `headers` unusable.
  refusal_headers_.assign(headers.begin(), headers.end());
  set_default_headers(std::move(headers));
}

bool GuardedServer::serve() {
  ReceptionSettings settings;
  settings.limits.body_bytes = payload_max_length_;
  settings.receive_time = setup_.receive_time;
  settings.idle_time = std::chrono::seconds(keep_alive_timeout_sec_);
  settings.refusal_headers = refusal_headers_;
  // Created before the reception, whose callback enqueues on it.
  workers_ = std::make_unique<httplib::ThreadPool>(static_cast<std::size_t>(setup_.threads));
  reception_ = std::make_unique<Reception>(
      std::move(settings), tls_.get(), [this](std::unique_ptr<Visitor> visitor) {
        // The pool only takes copyable tasks.
        auto shared = std::make_shared<std::unique_ptr<Visitor>>(std::move(visitor));
        workers_->enqueue([this, shared] { answer(std::move(*shared)); });
      });
  reception_->start();
  const bool listened = listen_after_bind();
  // The reception stops while the workers still run, so that answers in progress can finish.
  // shutdown() then joins the workers.
  reception_->stop();
  workers_->shutdown();
  return listened;
}

bool GuardedServer::process_and_close_socket(socket_t sock) {
  reception_->adopt(sock);
  // Closes nothing, despite the name: the socket stays open for the reception.
  return true;
}

void GuardedServer::answer(std::unique_ptr<Visitor> visitor) {
  bool keep = false;
  try {
    RequestStream stream(visitor->reader.head(), visitor->reader.body(), visitor->connection);
    // Counts this request before answering it: with a limit of 100, the hundredth is the last, and
    // the library is told to close after it.
    const bool last = ++visitor->answered >= keep_alive_max_count_;
    bool closed = false;
    keep = process_request(stream, last, closed, nullptr) && !closed && !last &&
           visitor->connection.writable();
  } catch (const std::exception&) {
    keep = false;
  }
  // Reached after an exception too, so the visitor goes back either way, then with keep false.
  reception_->finish(std::move(visitor), keep);
}

}  // namespace korrin::server
