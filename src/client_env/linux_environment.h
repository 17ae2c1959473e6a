#pragma once
// The environment report on Linux. The files the facts come from are read below `root` (a
// fixture tree in tests); what is not a file comes from the probes.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "client_env/client_environment.h"
#include "client_env/linux_parsers.h"

namespace korrin::client_env {

struct WebRuntime {
  std::string version;
  // The runtime library's file.
  std::string location;
};

struct LinuxProbes {
  std::filesystem::path root = "/";
  EnvLookup env;
  std::function<bool()> is_superuser;
  std::function<std::optional<double>()> text_scale;
  // The WebKitGTK this process runs, when it runs one.
  std::function<std::optional<WebRuntime>()> web_runtime;
};

ClientEnvironment collect_linux_environment(const LinuxProbes& probes);

}  // namespace korrin::client_env
