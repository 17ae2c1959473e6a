/*
 * Opens links and the desktop's settings for default applications through GLib, with small
 * deleters that free what the C calls return. An empty optional means the launch succeeded.
 * Otherwise the OpenFailure carries a text, and its flag is true only when no application is
 * registered for the link's scheme.
 */
#include "platform/linux/gio_system.h"

#include <gio/gio.h>

#include <array>
#include <memory>

namespace korrin::platform::linux_desktop {
namespace {

struct GErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};
struct GObjectUnref {
  void operator()(gpointer o) const { g_object_unref(o); }
};
struct GFree {
  void operator()(gpointer p) const { g_free(p); }
};

std::string scheme_of(const std::string& uri) {
  // GLib returns null for text without a scheme, such as "abc", and that becomes an empty string.
  std::unique_ptr<char, GFree> scheme(g_uri_parse_scheme(uri.c_str()));
  return scheme ? scheme.get() : "";
}

}  // namespace

Status GioSystem::start_elevated_copy() { return Error{"this desktop needs no elevated copy"}; }

std::optional<OpenFailure> GioSystem::open_uri(const std::string& uri) {
  // Looking up the handler first tells a missing application apart from one that failed to launch.
  std::unique_ptr<GAppInfo, GObjectUnref> handler(
      g_app_info_get_default_for_uri_scheme(scheme_of(uri).c_str()));
  if (!handler) return OpenFailure{true, "no application is registered for " + scheme_of(uri)};
  GError* raw = nullptr;
  if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &raw)) return std::nullopt;
  std::unique_ptr<GError, GErrorFree> error(raw);
  return OpenFailure{false, error ? error->message : "unknown error"};
}

std::optional<OpenFailure> GioSystem::open_default_apps_settings() {
  // The settings programs of the common desktops and their page for default applications.
  struct SettingsPage {
    const char* program;
    const char* page;
  };
  constexpr std::array kPages = {SettingsPage{"gnome-control-center", "default-apps"},
                                 SettingsPage{"systemsettings", "kcm_componentchooser"},
                                 SettingsPage{"xfce4-mime-settings", nullptr}};
  for (const SettingsPage& settings : kPages) {
    std::unique_ptr<char, GFree> path(g_find_program_in_path(settings.program));
    if (!path) continue;
    // A null page ends the argument list early, so xfce4-mime-settings starts without arguments.
    const char* argv[] = {path.get(), settings.page, nullptr};
    GError* raw = nullptr;
    if (g_spawn_async(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr,
                      nullptr, &raw)) {
      return std::nullopt;
    }
    std::unique_ptr<GError, GErrorFree> error(raw);
    // The first program found decides the result: if it fails to start, the later ones are not
    // tried.
    return OpenFailure{false, error ? error->message : "unknown error"};
  }
  return OpenFailure{false, "this desktop has no settings page for default applications"};
}

}  // namespace korrin::platform::linux_desktop
