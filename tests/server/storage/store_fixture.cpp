/*
 * Gives each store test an empty database and clears up after it. A SQLite fixture has a temporary
 * folder of its own; PostgreSQL fixtures share one server and recreate its public schema, so
 * making a new one empties what an earlier one held.
 */
#include "store_fixture.h"

#include <stdlib.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace korrin::server::testing {
namespace {

std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run " + command);
  std::array<char, 256> buffer{};
  while (std::fgets(buffer.data(), buffer.size(), pipe)) out += buffer.data();
  // A non-zero exit throws with the collected output.
  if (::pclose(pipe) != 0) throw std::runtime_error(command + " failed: " + out);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

std::string temporary_folder(const char* pattern) {
  // mkdtemp replaces the X characters in place, so it needs this writable copy.
  std::string path = (std::filesystem::temp_directory_path() / pattern).string();
  if (!::mkdtemp(path.data())) throw std::runtime_error("cannot make a temporary folder");
  return path;
}

class ThrowawayPostgres {
 public:
  ThrowawayPostgres()
      : script_(std::string(KORRIN_SOURCE_DIR) + "/scripts/throwaway-postgres"),
        folder_(temporary_folder("korrin-pg-XXXXXX")),
        address_(run(script_ + " start " + folder_)) {}
  ~ThrowawayPostgres() {
    std::system((script_ + " stop " + folder_).c_str());
    std::filesystem::remove_all(folder_);
  }
  ThrowawayPostgres(const ThrowawayPostgres&) = delete;
  ThrowawayPostgres& operator=(const ThrowawayPostgres&) = delete;
  const std::string& address() const { return address_; }

 private:
  // The order matters: address_ is initialised by running script_ with folder_.
  std::string script_, folder_, address_;
};

}  // namespace

const std::string& throwaway_postgres() {
  // A local static is initialised once, even with several threads, and destroyed at normal process
  // exit.
  static const ThrowawayPostgres server;
  return server.address();
}

StoreFixture::StoreFixture(StoreKind kind) {
  if (kind == StoreKind::Sqlite) {
    folder_ = temporary_folder("korrin-store-XXXXXX");
    address_ = "sqlite:" + folder_ + "/korrin.db";
    return;
  }
  address_ = throwaway_postgres();
  // Every case starts from an empty database.
  auto database = open_postgres(address_, 1);
  (*database->lease()).exec("DROP SCHEMA public CASCADE; CREATE SCHEMA public");
}

StoreFixture::~StoreFixture() {
  // The folder name stays empty for PostgreSQL, so nothing is removed.
  if (!folder_.empty()) std::filesystem::remove_all(folder_);
}

}  // namespace korrin::server::testing
