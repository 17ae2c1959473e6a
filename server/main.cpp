// korrin-server: serves the main site, the desk service, the daily passwords, the pictures and
// the downloads on five loopback ports until SIGINT or SIGTERM.
#include <httplib.h>
#include <signal.h>
#include <sys/socket.h>

#include <cstdio>
#include <thread>

#include "common/atomic_file.h"
#include "config.h"
#include "crypto.h"
#include "guarded_server.h"
#include "housekeeping.h"
#include "routes.h"
#include "seed.h"
#include "tls.h"

namespace korrin::server {
namespace {

int run(const Config& config) {
  init_crypto();
  if (config.make_cert_dir) {
    ensure_certificate(*config.make_cert_dir);
    return 0;
  }
  const std::filesystem::path tls_dir = config.tls_dir;
  ensure_certificate(tls_dir);
  Storage storage(config.data);
  Clock clock;
  if (config.seed && storage.is_empty()) seed_database(storage, config, clock);
  Tokens tokens(storage, clock);
  DevHooks hooks;
  LoginGuard login_guard(storage, clock);

  // Signals are taken by sigwait below, so every thread started from here blocks them.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  std::array<std::unique_ptr<GuardedServer>, kOriginCount> servers;
  for (int o = 0; o < kOriginCount; ++o) {
    GuardedServer::Setup setup{config.threads, std::chrono::seconds(config.receive_seconds),
                               std::nullopt};
    if (o == kDownload) setup.tls = {tls_dir / "cert.pem", tls_dir / "key.pem"};
    servers[o] = std::make_unique<GuardedServer>(std::move(setup));
    if (!servers[o]->is_valid())
      throw std::runtime_error("the TLS certificate in " + config.tls_dir + " is unusable");
  }
  // The origins are configured before they bind: socket options apply to the listening socket,
  // which the accepted connections inherit. The base URLs are known once the ports are.
  Services services{config, storage, clock, tokens, hooks, login_guard, {}};
  std::array<int, kOriginCount> listening{};
  for (int o = 0; o < kOriginCount; ++o) {
    configure_origin(*servers[o], services, static_cast<Origin>(o));
    // Keeps the listening socket's descriptor for the backlog below; SO_REUSEADDR instead of the
    // library's SO_REUSEPORT, so no other process can bind the same port beside us.
    servers[o]->set_socket_options([&socket = listening[o]](int sock) {
      const int yes = 1;
      setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
      socket = sock;
    });
  }
  std::array<int, kOriginCount> ports{};
  for (int o = 0; o < kOriginCount; ++o) {
    ports[o] =
        config.ports[o] == 0
            ? servers[o]->bind_to_any_port("127.0.0.1")
            : (servers[o]->bind_to_port("127.0.0.1", config.ports[o]) ? config.ports[o] : -1);
    if (ports[o] <= 0) {
      throw std::runtime_error(std::string("cannot listen on 127.0.0.1:") +
                               std::to_string(config.ports[o]) + " for the " + kOriginNames[o] +
                               " origin");
    }
    // The library listens with a backlog of 5: a burst of new connections overflowed it and each
    // overflow cost a SYN retransmission, a second of waiting. Listening again widens it.
    if (::listen(listening[o], SOMAXCONN) != 0)
      throw std::runtime_error(std::string("cannot listen on port ") + std::to_string(ports[o]));
    services.bases[o] = !config.public_bases[o].empty()
                            ? config.public_bases[o]
                            : (o == kDownload ? "https://127.0.0.1:" : "http://127.0.0.1:") +
                                  std::to_string(ports[o]);
  }
  add_song_routes(*servers[kSite], services);
  add_record_routes(*servers[kSite], services);
  add_home_routes(*servers[kSite], services);
  add_login_routes(*servers[kDesk], services);
  add_desk_routes(*servers[kDesk], services);
  add_wish_routes(*servers[kDesk], services);
  add_daily_routes(*servers[kDaily], services);
  add_picture_routes(*servers[kPic], services);
  add_download_routes(*servers[kDownload], services);

  std::vector<std::thread> threads;
  for (auto& server : servers) threads.emplace_back([&server] { server->serve(); });
  for (auto& server : servers) {
    while (!server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  std::atomic<bool> stopping = false;
  std::thread housekeeper([&] {
    for (int second = 0; !stopping; ++second) {
      storage.review_due_uploads(clock.now_ms());
      if (second % 60 == 0) purge_expired(storage, clock.now_ms());
      for (int i = 0; i < 10 && !stopping; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });

  nlohmann::json port_json;
  for (int o = 0; o < kOriginCount; ++o) {
    port_json[kOriginNames[o]] = ports[o];
    std::fprintf(stderr, "korrin-server: %-8s %s\n", kOriginNames[o], services.bases[o].c_str());
  }
  if (!config.ports_file.empty()) {
    const std::string text = port_json.dump();
    const auto written = write_file_atomically(
        config.ports_file, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    if (!written)
      throw std::runtime_error("cannot write " + config.ports_file + ": " + written.error());
  }

  int signal_number = 0;
  sigwait(&stop_signals, &signal_number);
  stopping = true;
  for (auto& server : servers) server->stop();
  for (auto& thread : threads) thread.join();
  housekeeper.join();
  return 0;
}

}  // namespace
}  // namespace korrin::server

int main(int argc, char** argv) {
  try {
    return korrin::server::run(korrin::server::parse_config(argc, argv));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "korrin-server: %s\n", e.what());
    return 1;
  }
}
