#include "client_env/client_environment.h"

namespace korrin::client_env {
namespace {

Json runtimes_json(const std::vector<RuntimeEntry>& entries) {
  Json list = Json::array();
  for (const RuntimeEntry& entry : entries) {
    list.push_back(
        Json{{"hive", entry.hive}, {"version", entry.version}, {"location", entry.location}});
  }
  return list;
}

template <class T>
Json or_null(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

// The architecture this program was built for.
constexpr const char* kArch =
#if defined(__aarch64__)
    "aarch64";
#else
    "x86_64";
#endif

}  // namespace

Json to_json(const ClientEnvironment& e) {
  Json gpus = Json::array();
  for (const AdapterEntry& gpu : e.gpus) {
    gpus.push_back(Json{
        {"name", gpu.name}, {"provider", gpu.provider}, {"driverVersion", gpu.driver_version}});
  }
  return Json{{"arch", kArch},
              {"osProductName", e.os_product_name},
              {"osDisplayVersion", e.os_display_version},
              {"osBuild", e.os_build},
              {"osUbr", or_null(e.os_ubr)},
              {"osEdition", e.os_edition},
              {"osInstallationType", e.os_installation_type},
              {"cpu", e.cpu},
              {"computerName", e.computer_name},
              {"remoteSession", e.remote_session},
              {"runningAsAdmin", e.running_as_admin},
              {"textScaleFactor", or_null(e.text_scale_factor)},
              {"webview2", runtimes_json(e.webview2)},
              {"edge", runtimes_json(e.edge)},
              {"gpus", std::move(gpus)}};
}

}  // namespace korrin::client_env
