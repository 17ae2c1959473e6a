#pragma once
// download_app_update: streams the installer into the update directory under a temporary name,
// checks its size and SHA-256, and only then gives it its name. Progress goes out as
// "app-update-progress" events.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app_update/download_url.h"
#include "app_update/verified_installers.h"
#include "common/event_sink.h"
#include "common/result.h"

namespace korrin::app_update {

inline constexpr std::uint64_t kMaxInstallerBytes = 314'572'800;
inline constexpr std::uint64_t kMinInstallerBytes = 1'024;
inline constexpr const char* kVerificationFailed = "安装包校验失败";

struct DownloadRequest {
  std::string url;
  std::string version;
  // From the latest-version answer: the installer's lowercase hex SHA-256 and its size.
  std::optional<std::string> sha256;
  std::optional<std::uint64_t> size;
};

struct DownloadEnv {
  std::filesystem::path cache_home;
  EventSink& events;
  VerifiedInstallers& verified;
  std::function<std::chrono::steady_clock::time_point()> now;
  // A release build downloads nothing whose digest it was not told.
  bool require_digest = true;
  // Trusted for HTTPS besides the system's certificates (development builds).
  std::string extra_ca_file;
  HttpPolicy http = HttpPolicy::UpgradeToHttps;
  std::chrono::milliseconds timeout{600'000};
  bool windows_names = false;
};

// The absolute path of the verified installer, or the error text.
Result<std::string> download_app_update(const DownloadRequest& request, const DownloadEnv& env);

}  // namespace korrin::app_update
