/*
 * Registers the download and launch commands, which share one set of verified installers: the
 * download gets it to work with, and the launch consults the same object. Each command has two
 * stages: the outer function reads the arguments, and the function it returns builds the
 * environment and does the work. The set lives only in memory, so it starts empty with each
 * registration.
 */
#include "app_update/update_commands.h"

#include <unistd.h>

#include <memory>

#include "app_update/download.h"
#include "app_update/launch.h"
#include "app_update/update_dir.h"
#include "common/site_settings.h"

namespace korrin::app_update {
namespace {

Result<std::filesystem::path> own_executable() {
  std::error_code error;
  // Linux exposes the running program as this link; passing `error` makes a failure come back as a
  // value instead of an exception.
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return Error{error.message()};
  return path;
}

}  // namespace

void register_app_update_commands(shell::CommandRegistry& registry, AppUpdateHooks hooks) {
  // Both commands hold a shared pointer, so the set outlives this function and lasts as long as
  // either of them.
  auto verified = std::make_shared<VerifiedInstallers>();

  registry.add("download_app_update", [verified](shell::ArgReader& args) -> shell::CommandRun {
    DownloadRequest request{args.string("url"), args.string("version"),
                            args.optional_string("sha256"), std::nullopt};
    if (auto size = args.optional_integer("size", 0, INT64_MAX))
      request.size = static_cast<std::uint64_t>(*size);
    // The request is copied in because this function is returned and runs after the locals around
    // it are gone.
    return [verified, request](const shell::CallContext& context) -> Result<Json> {
      const auto& settings = site_settings();
      const DownloadEnv env{.cache_home = UpdateDir::default_cache_home(),
                            .events = context.events,
                            .verified = *verified,
                            .now = [] { return std::chrono::steady_clock::now(); },
                            .require_digest = settings.release_build,
                            .extra_ca_file = settings.extra_ca_file};
      auto path = download_app_update(request, env);
      if (!path) return Error{path.error()};
      return Json(*path);
    };
  });

  registry.add("launch_app_update", [verified, hooks](shell::ArgReader& args) -> shell::CommandRun {
    LaunchRequest request{args.string("installerPath"), args.optional_string("version")};
    return [verified, hooks, request](const shell::CallContext&) -> Result<Json> {
      // LaunchEnv keeps only a reference to the set, which the captured pointer holds alive during
      // the call. `windows_names` stays at its default, false.
      const LaunchEnv env{.cache_home = UpdateDir::default_cache_home(),
                          .verified = *verified,
                          .pid = static_cast<std::uint32_t>(::getpid()),
                          .own_executable = own_executable,
                          .quit_blocker = hooks.quit_blocker,
                          .close_dependents = hooks.close_dependents,
                          .start_detached = start_detached_process,
                          .request_exit = hooks.request_exit};
      if (auto launched = launch_app_update(request, env); !launched)
        return Error{launched.error()};
      return Json(nullptr);
    };
  });
}

}  // namespace korrin::app_update
