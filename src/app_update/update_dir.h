#pragma once
// The folder downloaded installers and the copies of upgrader live in:
// $XDG_CACHE_HOME/korrin-tool/updates (~/.cache without it). Not the shared temporary folder:
// other users can plant files and links there, and it is often mounted noexec. The folder is
// created with mode 0700, must belong to the user, and is opened without following links; files
// in it are then reached through the open folder, never by a path walked again.
#include <filesystem>

#include "common/result.h"

namespace korrin::app_update {

inline constexpr const char* kCreateDirFailed = "创建临时目录失败: ";

class UpdateDir {
 public:
  // Creates `cache_home`/korrin-tool/updates as needed; failures are "创建临时目录失败: " and
  // the reason.
  static Result<UpdateDir> open(const std::filesystem::path& cache_home);
  static std::filesystem::path default_cache_home();

  UpdateDir(UpdateDir&& other) noexcept;
  UpdateDir& operator=(UpdateDir&&) = delete;
  UpdateDir(const UpdateDir&) = delete;
  ~UpdateDir();

  int fd() const { return fd_; }
  const std::filesystem::path& path() const { return path_; }

 private:
  UpdateDir(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}

  int fd_;
  std::filesystem::path path_;
};

}  // namespace korrin::app_update
