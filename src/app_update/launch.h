#pragma once
// launch_app_update: hands a verified installer to a copy of upgrader and ends the program.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app_update/verified_installers.h"
#include "common/result.h"

namespace korrin::app_update {

inline constexpr const char* kInstallerMissing = "安装包不存在，请重新下载";

struct LaunchRequest {
  std::string installer_path;
  std::optional<std::string> version;
};

// What the hand-off needs from the program and the operating system, so tests run it without
// starting anything or quitting.
struct LaunchEnv {
  std::filesystem::path cache_home;
  const VerifiedInstallers& verified;
  std::uint32_t pid;
  std::function<Result<std::filesystem::path>()> own_executable;
  // Why the program may not quit now (the editor holds work the user has not closed), or
  // nothing.
  std::function<std::optional<std::string>()> quit_blocker;
  // Closes every bubble window and asks a running performance to stop.
  std::function<void()> close_dependents;
  // Starts `program` with `args` in `folder` detached, without waiting; empty on success, else
  // the system's text.
  std::function<std::string(const std::filesystem::path& program,
                            const std::vector<std::string>& args,
                            const std::filesystem::path& folder)>
      start_detached;
  // Ends the program with code 0 once this command has answered.
  std::function<void()> request_exit;
  bool windows_names = false;
};

Status launch_app_update(const LaunchRequest& request, const LaunchEnv& env);

// The system's own way of starting the copy: its own session, no terminal, no waiting.
std::string start_detached_process(const std::filesystem::path& program,
                                   const std::vector<std::string>& args,
                                   const std::filesystem::path& folder);

}  // namespace korrin::app_update
