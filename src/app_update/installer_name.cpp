/*
 * Builds a file name without slashes from the version and the download URL.
 */
#include "app_update/installer_name.h"

namespace korrin::app_update {

std::string clean_name(std::string_view text) {
  std::string out;
  for (char c : text) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '.';
    out += keep ? c : '_';
  }
  return out;
}

std::string installer_file_name(std::string_view version, std::string_view url, bool windows) {
  const auto slash = url.rfind('/');
  // The query is part of the name: ".../get?f=a.exe" gives "get_f_a.exe". A URL ending in "/"
  // leaves nothing, hence the fallback.
  std::string download = clean_name(slash == std::string_view::npos ? url : url.substr(slash + 1));
  if (download.empty()) download = "setup.exe";
  std::string name = clean_name(version) + "-" + download;
  if (windows && !(name.size() >= 4 && name.compare(name.size() - 4, 4, ".exe") == 0))
    name += ".exe";
  return name;
}

}  // namespace korrin::app_update
