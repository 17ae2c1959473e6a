#pragma once
// An HTTP server whose connections are received by a Reception (one thread, every connection)
// instead of each taking a worker thread from its first byte: the workers only ever see complete
// requests, read within the limits, and the library routes and answers them as usual. The
// download origin's TLS is done here too.
#include <httplib.h>
#include <openssl/ssl.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "reception.h"

namespace korrin::server {

class GuardedServer : public httplib::Server {
 public:
  struct Setup {
    int threads = 8;
    std::chrono::seconds receive_time{20};
    // cert.pem and key.pem of a TLS origin; none for plain HTTP.
    std::optional<std::pair<std::string, std::string>> tls;
  };

  explicit GuardedServer(Setup setup);
  ~GuardedServer() override;

  bool is_valid() const override;
  // Headers every answer carries, the reception's own refusals included.
  void set_common_headers(httplib::Headers headers);
  // Serves until stop(), then closes every connection once the answers in progress are written.
  bool serve();

 private:
  bool process_and_close_socket(socket_t sock) override;
  void answer(std::unique_ptr<Visitor> visitor);

  Setup setup_;
  std::unique_ptr<SSL_CTX, void (*)(SSL_CTX*)> tls_;
  std::vector<std::pair<std::string, std::string>> refusal_headers_;
  std::unique_ptr<httplib::ThreadPool> workers_;
  std::unique_ptr<Reception> reception_;
};

}  // namespace korrin::server
