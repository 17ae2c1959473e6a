/*
 * Reads the first line of the "version" file, trims its end and returns it only if it passes a
 * length and character check; anything else falls back to the built-in version.
 */
#include "shell/app_version.h"

#include <algorithm>
#include <fstream>

#include "shell/app_identity.h"

namespace korrin::shell {
namespace {

constexpr std::size_t kLongestVersion = 32;

bool plain_version(const std::string& text) {
  return !text.empty() && text.size() <= kLongestVersion &&
         std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                  c == '.' || c == '+' || c == '-';
         });
}

}  // namespace

std::string read_app_version(const std::filesystem::path& program_dir) {
  std::ifstream file(program_dir / "version");
  std::string recorded;
  if (file) std::getline(file, recorded);
  // A file with Windows line ends can leave "\r" after getline, and "0.3.5\r" would fail the check
  // below.
  while (!recorded.empty() && (recorded.back() == '\r' || recorded.back() == ' '))
    recorded.pop_back();
  return plain_version(recorded) ? recorded : kAppVersion;
}

}  // namespace korrin::shell
