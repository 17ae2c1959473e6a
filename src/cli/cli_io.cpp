/*
 * Carries a subcommand from parsing to its exit code. run_subcommand lets CLI11 call the chosen
 * callback during the parse, and the callback reports through print_json, print_json_list or fail.
 * They share one process-wide exit code, kExitOk until something changes it, which run_subcommand
 * returns once the parse has ended without a CLI11 error. Mapping an input file also installs the
 * SIGBUS handler on systems that have the signal.
 */
#include "cli/cli_io.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <iostream>

namespace korrin::cli {
namespace {

constexpr const char* kReadFailed = "读取文件失败: ";

// A system without SIGBUS (Windows) never lets a mapped file lose pages under its reader.
#ifdef SIGBUS
// What the SIGBUS handler writes, prepared beforehand: a handler may only make plain system calls.
char lost_pages_text[256];
std::size_t lost_pages_length = 0;

void end_on_lost_pages() {
  const std::string text =
      kReadFailed + std::error_code(EIO, std::system_category()).message() + "\n";
  // A longer text is cut to the buffer; write gets the length, so no terminator is needed.
  lost_pages_length = std::min(text.size(), sizeof lost_pages_text);
  std::memcpy(lost_pages_text, text.data(), lost_pages_length);
  struct sigaction action {};
  action.sa_handler = [](int) {
    (void)!::write(STDERR_FILENO, lost_pages_text, lost_pages_length);
    ::_exit(kExitFailure);
  };
  ::sigaction(SIGBUS, &action, nullptr);
}
#else
void end_on_lost_pages() {}
#endif

}  // namespace

int& exit_code() {
  static int code = kExitOk;
  return code;
}

int run_subcommand(CLI::App& app, int argc, char** argv) {
  app.require_subcommand(1);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    // app.exit prints the message, but its own CLI11 error number is dropped so that bad usage has
    // one exit code.
    return kExitUsage;
  }
  return exit_code();
}

Result<std::vector<std::uint8_t>> read_input_file(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  if (const std::error_code e = read_file_bytes(path, bytes))
    return Error{kReadFailed + e.message()};
  return bytes;
}

Status map_input_file(const std::string& path, MappedFile& file) {
  if (const std::error_code e = file.open(path)) return Error{kReadFailed + e.message()};
  // Installed only once a mapping exists; a failed open leaves the signal's handling alone.
  end_on_lost_pages();
  return ok_status();
}

void print_json(const Json& value) { std::cout << value.dump() << '\n'; }

void print_json_list(const std::string& key, std::size_t count,
                     const std::function<Json(std::size_t)>& item, const Json& trailing) {
  std::cout << '{' << Json(key).dump() << ":[";
  // The comma goes before each item but the first, so a count of 0 gives an empty list.
  for (std::size_t i = 0; i < count; ++i) std::cout << (i ? "," : "") << item(i).dump();
  std::cout << ']';
  for (const auto& [name, value] : trailing.items())
    std::cout << ',' << Json(name).dump() << ':' << value.dump();
  std::cout << "}\n";
}

void fail(const std::string& text) {
  std::cerr << text << '\n';
  exit_code() = kExitFailure;
}

}  // namespace korrin::cli
