/*
 * Builds the settings in layers: the defaults of Config, then a JSON file, then the command line
 * on top. The command line is parsed first because it names the file, so the file only fills in
 * options that were not given. A command line that does not parse, a file that is not a JSON
 * object or an installer that is not a file ends the process here.
 */
#include "config.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

namespace korrin::server {

Config parse_config(int argc, char** argv) {
  Config c;
  CLI::App app{"korrin-server: the site, desk, daily password, picture and download services"};
  std::string config_file;
  std::string make_cert;
  app.add_option("--site-port", c.ports[kSite], "main site port (0: any free port)");
  app.add_option("--desk-port", c.ports[kDesk], "desk service port");
  app.add_option("--daily-port", c.ports[kDaily], "daily password service port");
  app.add_option("--pic-port", c.ports[kPic], "picture host port");
  app.add_option("--dl-port", c.ports[kDownload], "download host port (TLS)");
  app.add_option("--data", c.data, "SQLite database file");
  app.add_flag("--seed", c.seed, "fill an empty database with the seed content");
  app.add_option("--tls-dir", c.tls_dir, "cert.pem and key.pem of the download origin");
  app.add_flag("--test-hooks", c.test_hooks, "enable the /__dev/ test hooks");
  app.add_option("--config", config_file, "JSON file with any of these options as keys");
  app.add_option("--ports-file", c.ports_file, "write the chosen ports as JSON once listening");
  app.add_option("--dev-ssid", c.dev_ssid, "ssid of the developer account");
  app.add_option("--seed-accounts", c.seed_accounts, "JSON file of the seeded demo accounts");
  app.add_option("--review-seconds", c.review_seconds,
                 "approve uploads after this many seconds (0: never)");
  app.add_option("--installer", c.installer_file, "file served as the latest installer");
  app.add_option("--threads", c.threads, "worker threads per origin")->check(CLI::Range(4, 1024));
  app.add_option("--receive-seconds", c.receive_seconds,
                 "time a request's head may take to arrive, from its first byte")
      ->check(CLI::Range(1, 600));
  app.add_option("--make-cert", make_cert,
                 "write cert.pem and key.pem for 127.0.0.1 into DIR and exit");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // A request for help arrives as a ParseError too; app.exit prints the help or the error and
    // returns the matching exit code.
    std::exit(app.exit(e));
  }
  if (!make_cert.empty()) c.make_cert_dir = make_cert;

  if (!config_file.empty()) {
    std::ifstream in(config_file);
    // With exceptions off, a missing file or broken syntax gives a discarded value, which is no
    // object, so the one check below covers these as well as a JSON array.
    const auto json = nlohmann::json::parse(in, nullptr, false);
    if (!json.is_object()) {
      std::fprintf(stderr, "korrin-server: %s is not a JSON object\n", config_file.c_str());
      std::exit(2);
    }
    // The command line wins over the file.
    const auto take = [&](const char* key, auto& field) {
      // With "--threads 8" and "threads": 16 in the file, 8 stays. A key must be spelled like an
      // option registered above, since app.count throws for a name it does not know.
      if (json.contains(key) && app.count(std::string("--") + key) == 0) json.at(key).get_to(field);
    };
    take("site-port", c.ports[kSite]);
    take("desk-port", c.ports[kDesk]);
    take("daily-port", c.ports[kDaily]);
    take("pic-port", c.ports[kPic]);
    take("dl-port", c.ports[kDownload]);
    take("data", c.data);
    take("seed", c.seed);
    take("tls-dir", c.tls_dir);
    take("test-hooks", c.test_hooks);
    take("ports-file", c.ports_file);
    take("dev-ssid", c.dev_ssid);
    take("seed-accounts", c.seed_accounts);
    take("review-seconds", c.review_seconds);
    take("installer", c.installer_file);
    take("threads", c.threads);
    take("receive-seconds", c.receive_seconds);
    // These have no command line option, so there is nothing to give way to. An origin the file
    // leaves out keeps its value.
    if (json.contains("public-bases") && json["public-bases"].is_object()) {
      for (int o = 0; o < kOriginCount; ++o) {
        const auto& bases = json["public-bases"];
        if (bases.contains(kOriginNames[o])) bases[kOriginNames[o]].get_to(c.public_bases[o]);
      }
    }
  }
  // Set after both sources, so the default applies only if neither gave a path. The directory is a
  // macro joined to the literal, hence fixed at build time.
  if (c.seed_accounts.empty()) c.seed_accounts = KORRIN_SERVER_SEED_DIR "/accounts.json";
  // Offered with a download that could never succeed, the version would only fail every player.
  std::error_code error;
  // Checked after the merge, so a path from the file is tested like one from the command line. The
  // error_code form returns false instead of throwing when the path cannot be examined.
  if (!c.installer_file.empty() && !std::filesystem::is_regular_file(c.installer_file, error)) {
    std::fprintf(stderr, "korrin-server: the installer %s is not a file\n",
                 c.installer_file.c_str());
    std::exit(2);
  }
  return c;
}

}  // namespace korrin::server
