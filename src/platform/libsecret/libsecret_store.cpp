#include "platform/libsecret/libsecret_store.h"

#include <libsecret/secret.h>

namespace korrin::platform::linux_desktop {
namespace {

const SecretSchema* schema() {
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

}  // namespace

Result<std::optional<std::string>> LibsecretStore::lookup(const std::string& name) {
  GError* error = nullptr;
  gchar* value =
      secret_password_lookup_sync(schema(), nullptr, &error, "name", name.c_str(), nullptr);
  if (error != nullptr) return take_error(error);
  if (value == nullptr) return std::optional<std::string>();
  std::optional<std::string> found(value);
  secret_password_free(value);
  return found;
}

Status LibsecretStore::store(const std::string& name, const std::string& value) {
  GError* error = nullptr;
  const std::string label = "korrin " + name;
  if (!secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(),
                                  nullptr, &error, "name", name.c_str(), nullptr))
    return take_error(error);
  return ok_status();
}

Status LibsecretStore::clear(const std::string& name) {
  GError* error = nullptr;
  secret_password_clear_sync(schema(), nullptr, &error, "name", name.c_str(), nullptr);
  if (error != nullptr) return take_error(error);
  return ok_status();
}

}  // namespace korrin::platform::linux_desktop
