#pragma once
// The latest version and its installer, which the download host serves.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "services.h"

namespace korrin::server {

struct InstallerInfo {
  std::string sha256;
  std::int64_t size = 0;
  std::string file;  // the configured installer file, or "" for a stored blob
};

// The installer at `path` on the download host: the configured file when `path` is the latest
// version's, else a stored blob.
std::optional<InstallerInfo> installer_info(Services& services, const std::string& path);

// {version, changelog, downloadUrl, sha256, size}, or null when no version is known or its
// installer is not there to download.
nlohmann::json latest_release(Services& services);

}  // namespace korrin::server
