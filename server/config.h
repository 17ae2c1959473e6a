#pragma once
// What korrin-server is told at start: flags, or the same keys in a JSON file (--config).
#include <array>
#include <optional>
#include <string>

namespace korrin::server {

// The five origins, in the order of the ports file and of `Config::ports`.
enum Origin { kSite, kDesk, kDaily, kPic, kDownload, kOriginCount };
inline constexpr std::array<const char*, kOriginCount> kOriginNames = {"site", "desk", "daily",
                                                                       "pic", "download"};

struct Config {
  std::array<int, kOriginCount> ports = {18080, 18081, 18082, 18083, 18443};
  std::string data = "korrin-server.sqlite";
  bool seed = false;
  std::string tls_dir = "korrin-server-tls";
  bool test_hooks = false;
  std::string ports_file;
  std::string dev_ssid = "10000001";
  std::string seed_accounts;   // JSON file of the demo accounts (see server/seed/accounts.json)
  int review_seconds = 30;     // uploads are approved this long after they arrive; 0: never
  std::string installer_file;  // served as the latest installer; empty: a generated blob
  int threads = 96;            // worker threads per origin, each answering one request at a time
  int receive_seconds = 20;    // a request's head must arrive within this (its body gets more)
  // Base URLs the answers name for each origin; empty: http(s)://127.0.0.1:<its port>.
  std::array<std::string, kOriginCount> public_bases;
  std::optional<std::string> make_cert_dir;  // --make-cert: write the certificate and exit
};

// Reads the command line; on --help or a bad flag prints and exits.
Config parse_config(int argc, char** argv);

}  // namespace korrin::server
