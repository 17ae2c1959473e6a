/*
 * Turns upgrader's argument list into Options, or into the message for the first problem found.
 * The process id, installer and digest are required and checked in that order; the launch path,
 * install folder and version may be missing. Only the form of the values is judged here, and no
 * file is touched.
 */
#include "core/options.h"

#include <algorithm>

#include "core/text.h"

namespace upgrader {
namespace {

// An option that is the very last argument has no value after it and counts as absent.
std::optional<std::string> value_of(const std::vector<std::string>& args, const char* option) {
  auto it = std::find(args.begin(), args.end(), option);
  if (it == args.end() || it + 1 == args.end()) return std::nullopt;
  return *(it + 1);
}

// Uppercase digits are refused because the digest is later compared as plain text with a lowercase
// one.
bool is_sha256_hex(const std::string& text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

}  // namespace

std::optional<std::uint32_t> parse_pid(const std::string& text) {
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked after every digit, so value is at most UINT32_MAX before the next multiplication and
    // the 64-bit sum cannot wrap, however long the text. "4294967295" passes and "4294967296" does
    // not.
    if (value > UINT32_MAX) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

std::string parent_folder(const std::string& path) {
  auto cut = path.find_last_of("/\\");
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

std::variant<Options, BadOptions> parse_options(const std::vector<std::string>& args) {
  auto pid_text = value_of(args, "--pid");
  if (!pid_text) return BadOptions{"更新助手参数无效（缺少进程号）"};
  auto pid = parse_pid(*pid_text);
  if (!pid) return BadOptions{"更新助手参数无效（进程号）"};
  auto installer = value_of(args, "--installer");
  if (!installer) return BadOptions{"更新助手参数无效（缺少安装包）"};
  // Nothing downloaded runs unless its digest was handed over and still matches.
  auto sha256 = value_of(args, "--sha256");
  if (!sha256) return BadOptions{"更新助手参数无效（缺少校验值）"};
  if (!is_sha256_hex(*sha256)) return BadOptions{"更新助手参数无效（校验值）"};

  Options options;
  options.pid = *pid;
  options.installer = *installer;
  options.sha256 = *sha256;
  options.launch = value_of(args, "--launch");
  options.install_dir = value_of(args, "--install-dir");
  // A launch path without a separator gives an empty folder, not an absent one: the silent install
  // is still tried, and install_silently() turns the folder down.
  if (!options.install_dir && options.launch) options.install_dir = parent_folder(*options.launch);
  auto version = value_of(args, "--version");
  if (version && is_valid_utf8(*version)) options.version = *version;
  return options;
}

}  // namespace upgrader
