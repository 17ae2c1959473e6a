#pragma once
// A small HTTP (or HTTPS) server of the test's own on 127.0.0.1 and a free port: it records every
// request that reaches it (multipart parts in their order) and answers with the test's handler,
// which may stream, stall or cut its answer through the response's content providers.
#include <httplib.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace korrin::site::testing {

struct ReceivedPart {
  std::string name;
  std::string filename;
  std::string content_type;
  std::string content;
};

struct ReceivedRequest {
  std::string method;
  std::string target;  // path and query as sent
  httplib::Headers headers;
  std::string body;
  std::vector<ReceivedPart> parts;

  bool has_header(const std::string& name) const { return headers.count(name) > 0; }
  std::string header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? "" : it->second;
  }
};

// The certificate and key files an HTTPS test server answers with.
struct TlsFiles {
  std::string cert;
  std::string key;
};

class TestServer {
 public:
  using Handler = std::function<void(const ReceivedRequest&, httplib::Response&)>;

  // An HTTPS server needs httplib with TLS (the Windows build's tests have none).
  static std::unique_ptr<httplib::Server> make_server(const std::optional<TlsFiles>& tls) {
#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
    if (tls) return std::make_unique<httplib::SSLServer>(tls->cert.c_str(), tls->key.c_str());
#else
    if (tls) throw std::logic_error("this build's test server has no TLS");
#endif
    return std::make_unique<httplib::Server>();
  }

  explicit TestServer(Handler handler = {}, std::optional<TlsFiles> tls = std::nullopt)
      : server_(make_server(tls)), scheme_(tls ? "https" : "http"), handler_(std::move(handler)) {
    const auto serve = [this](const httplib::Request& req, httplib::Response& res,
                              const httplib::ContentReader& reader) {
      ReceivedRequest received{req.method, req.target, req.headers, {}, {}};
      if (req.is_multipart_form_data()) {
        reader(
            [&](const httplib::MultipartFormData& part) {
              received.parts.push_back({part.name, part.filename, part.content_type, ""});
              return true;
            },
            [&](const char* data, std::size_t size) {
              received.parts.back().content.append(data, size);
              return true;
            });
      } else {
        reader([&](const char* data, std::size_t size) {
          received.body.append(data, size);
          return true;
        });
      }
      record(received, res);
    };
    const auto serve_plain = [this](const httplib::Request& req, httplib::Response& res) {
      record({req.method, req.target, req.headers, req.body, {}}, res);
    };
    server_->Get(".*", serve_plain);
    server_->Post(".*", serve);
    server_->Put(".*", serve);
    server_->Patch(".*", serve);
    server_->Delete(".*", serve);
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // Connections queue once bound; stop() only takes effect once the accept loop runs.
    while (!server_->is_running()) std::this_thread::yield();
  }
  ~TestServer() {
    server_->stop();
    thread_.join();
  }

  int port() const { return port_; }
  std::string base_url() const { return scheme_ + "://127.0.0.1:" + std::to_string(port_); }
  int request_count() const { return count_; }
  std::vector<ReceivedRequest> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  void set_handler(Handler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
  }

 private:
  void record(ReceivedRequest received, httplib::Response& res) {
    Handler handler;
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(received);
      handler = handler_;
    }
    ++count_;
    if (handler) handler(received, res);
  }

  std::unique_ptr<httplib::Server> server_;
  std::string scheme_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  Handler handler_;
  std::vector<ReceivedRequest> requests_;
  std::atomic<int> count_ = 0;
};

}  // namespace korrin::site::testing
