/*
 * Secrets live in the registry only in encrypted form: store() encrypts a value and writes the
 * resulting bytes, lookup() reads those bytes and decrypts them, and clear() deletes the entry.
 * Both directions pass the secret's name as extra entropy, so a change to how it is passed would
 * make stored values unreadable. Nothing is cached between calls.
 */
#include "platform/win32/dpapi_secret_store.h"

#include <windows.h>

#include <dpapi.h>

#include <vector>

#include "common/win32/wide_text.h"
#include "common/win32/windows_error.h"

namespace korrin::platform::win32 {
namespace {

using korrin::win32::narrow;
using korrin::win32::widen;

// The secret's name is mixed into the encryption, so a value copied under another name does
// not decrypt.
DATA_BLOB blob_of(const std::string& bytes) {
  // The blob points into `bytes` without copying, so the string must outlive it.
  return {static_cast<DWORD>(bytes.size()),
          reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()))};
}

Error system_error(LSTATUS status) { return Error{windows_error_text(static_cast<DWORD>(status))}; }

}  // namespace

Result<std::optional<std::string>> DpapiSecretStore::lookup(const std::string& name) {
  const std::wstring key = widen(key_);
  const std::wstring value_name = widen(name);
  DWORD type = 0;
  DWORD size = 0;
  // With no buffer this call only reports the size; the second one reads the data. A value of
  // another type than REG_BINARY is an error.
  LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, key.c_str(), value_name.c_str(),
                                RRF_RT_REG_BINARY, &type, nullptr, &size);
  // A missing key gives this code too, so a lookup before the first store() is not a failure.
  if (status == ERROR_FILE_NOT_FOUND) return std::optional<std::string>();
  if (status != ERROR_SUCCESS) return system_error(status);
  std::string sealed(size, '\0');
  status = RegGetValueW(HKEY_CURRENT_USER, key.c_str(), value_name.c_str(), RRF_RT_REG_BINARY,
                        &type, sealed.data(), &size);
  if (status != ERROR_SUCCESS) return system_error(status);
  sealed.resize(size);

  DATA_BLOB in = blob_of(sealed);
  DATA_BLOB entropy = blob_of(name);
  DATA_BLOB out{};
  if (!CryptUnprotectData(&in, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                          &out))
    return Error{windows_error_text(GetLastError())};
  std::string value(reinterpret_cast<const char*>(out.pbData), out.cbData);
  // The system's buffer holds the plain secret, so it is wiped before it is freed.
  SecureZeroMemory(out.pbData, out.cbData);
  LocalFree(out.pbData);
  return std::optional<std::string>(std::move(value));
}

Status DpapiSecretStore::store(const std::string& name, const std::string& value) {
  DATA_BLOB in = blob_of(value);
  DATA_BLOB entropy = blob_of(name);
  DATA_BLOB out{};
  const std::wstring description = widen(name);
  if (!CryptProtectData(&in, description.c_str(), &entropy, nullptr, nullptr,
                        CRYPTPROTECT_UI_FORBIDDEN, &out))
    return Error{windows_error_text(GetLastError())};
  HKEY key = nullptr;
  LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, widen(key_).c_str(), 0, nullptr, 0,
                                   KEY_SET_VALUE, nullptr, &key, nullptr);
  if (status == ERROR_SUCCESS) {
    status = RegSetValueExW(key, widen(name).c_str(), 0, REG_BINARY, out.pbData, out.cbData);
    RegCloseKey(key);
  }
  // Freed before the status is checked, so a failed registry write does not leak it.
  LocalFree(out.pbData);
  if (status != ERROR_SUCCESS) return system_error(status);
  return ok_status();
}

Status DpapiSecretStore::clear(const std::string& name) {
  const LSTATUS status =
      RegDeleteKeyValueW(HKEY_CURRENT_USER, widen(key_).c_str(), widen(name).c_str());
  if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return system_error(status);
  return ok_status();
}

}  // namespace korrin::platform::win32
