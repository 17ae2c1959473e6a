#include "client_env/this_machine.h"

#include <dlfcn.h>
#include <gio/gio.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

namespace korrin::client_env {
namespace {

// The GNOME desktop's text size, when its settings schema is installed.
std::optional<double> desktop_text_scale() {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (source == nullptr) return std::nullopt;
  std::unique_ptr<GSettingsSchema, decltype(&g_settings_schema_unref)> schema(
      g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE),
      &g_settings_schema_unref);
  if (!schema || !g_settings_schema_has_key(schema.get(), "text-scaling-factor")) {
    return std::nullopt;
  }
  std::unique_ptr<GSettings, decltype(&g_object_unref)> settings(
      g_settings_new_full(schema.get(), nullptr, nullptr), &g_object_unref);
  return g_settings_get_double(settings.get(), "text-scaling-factor");
}

// WebKitGTK's version functions are found only when the desktop program linked the library;
// korrin-cli has none. Looking them up keeps this module free of a WebKit dependency.
std::optional<WebRuntime> loaded_webkit() {
  using VersionPart = unsigned (*)();
  const char* names[] = {"webkit_get_major_version", "webkit_get_minor_version",
                         "webkit_get_micro_version"};
  std::string version;
  void* first = nullptr;
  for (const char* name : names) {
    void* symbol = dlsym(RTLD_DEFAULT, name);
    if (symbol == nullptr) return std::nullopt;
    if (first == nullptr) first = symbol;
    if (!version.empty()) version += '.';
    version += std::to_string(reinterpret_cast<VersionPart>(symbol)());
  }
  Dl_info info{};
  const bool located = dladdr(first, &info) != 0 && info.dli_fname != nullptr;
  return WebRuntime{version, located ? info.dli_fname : ""};
}

}  // namespace

LinuxProbes this_machine_probes() {
  LinuxProbes probes;
  probes.env = [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
  probes.is_superuser = [] { return geteuid() == 0; };
  probes.text_scale = desktop_text_scale;
  probes.web_runtime = loaded_webkit;
  return probes;
}

ClientEnvironment collect_this_machine() {
  return collect_linux_environment(this_machine_probes());
}

}  // namespace korrin::client_env
