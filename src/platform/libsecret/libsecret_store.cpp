/*
 * Looks up, stores and clears named secrets through libsecret's synchronous calls, so the calling
 * thread blocks meanwhile. Each operation first checks that a Secret Service is on the session bus
 * and returns kNotRunning if not. The name is the one attribute that identifies an item, and a
 * GError is turned into an Error and freed.
 */
#include "platform/libsecret/libsecret_store.h"

#include <libsecret/secret.h>

namespace korrin::platform::linux_desktop {
namespace {

const SecretSchema* schema() {
  // The entry with the null name ends the attribute list.
  static const SecretSchema kSchema = {
      "org.korrin.ToolApp.Credential",
      SECRET_SCHEMA_NONE,
      {{"name", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr};
  return &kSchema;
}

// Takes the error's text and frees it.
Error take_error(GError* error) {
  Error taken{error != nullptr ? error->message : "Secret Service error"};
  if (error != nullptr) g_error_free(error);
  return taken;
}

// Whether a Secret Service already runs on the session bus. libsecret would otherwise have the
// bus start one, and a fresh keyring daemon waits on an unlock prompt that may never come.
bool service_running() {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) return false;
  // The question goes to the bus itself, which starts nothing. It waits at most 2000 ms, and a
  // failed call counts as not running.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"),
      G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
  g_object_unref(bus);
  if (reply == nullptr) return false;
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned != FALSE;
}

const Error kNotRunning{"no Secret Service is running"};

}  // namespace

Result<std::optional<std::string>> LibsecretStore::lookup(const std::string& name) {
  if (!service_running()) return kNotRunning;
  GError* error = nullptr;
  gchar* value =
      secret_password_lookup_sync(schema(), nullptr, &error, "name", name.c_str(), nullptr);
  // A null value can mean a failure or no match, so the error is checked first; no match is a
  // success with an empty optional.
  if (error != nullptr) return take_error(error);
  if (value == nullptr) return std::optional<std::string>();
  std::optional<std::string> found(value);
  secret_password_free(value);
  return found;
}

Status LibsecretStore::store(const std::string& name, const std::string& value) {
  if (!service_running()) return kNotRunning;
  GError* error = nullptr;
  const std::string label = "korrin " + name;
  // An item that already has this name is replaced; the label is only for display.
  if (!secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(),
                                  nullptr, &error, "name", name.c_str(), nullptr))
    return take_error(error);
  return ok_status();
}

Status LibsecretStore::clear(const std::string& name) {
  if (!service_running()) return kNotRunning;
  GError* error = nullptr;
  secret_password_clear_sync(schema(), nullptr, &error, "name", name.c_str(), nullptr);
  // The error alone decides, so clearing a name that has no item succeeds.
  if (error != nullptr) return take_error(error);
  return ok_status();
}

}  // namespace korrin::platform::linux_desktop
