#pragma once
// The command line korrin-tool-app starts upgrader with. Each option's value is the argument
// right after its first occurrence; options come in any order.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace upgrader {

struct Options {
  std::uint32_t pid = 0;
  std::string installer;
  std::optional<std::string> launch;
  // "--install-dir", else the folder of "--launch", else none.
  std::optional<std::string> install_dir;
  // Empty when absent or not valid UTF-8.
  std::string version;
  // Lowercase hex SHA-256 the installer must have.
  std::string sha256;
};

// The message for options that cannot be used; the run ends with exit code 2.
struct BadOptions {
  std::string message;
};

std::variant<Options, BadOptions> parse_options(const std::vector<std::string>& args);

// A process id: decimal digits, optionally after one "+", that fit 32 bits; nothing else.
std::optional<std::uint32_t> parse_pid(const std::string& text);

// The folder part of a path, split at its last "/" or "\"; empty when there is none.
std::string parent_folder(const std::string& path);

}  // namespace upgrader
