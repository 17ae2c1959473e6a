// The environment report on Windows: the registry rules over the real registry, and the session
// facts from the system.
#include "client_env/this_machine.h"

#include <cstring>

#include "client_env/win32/windows_registry.h"
#include "platform/win32/elevation.h"
#include "common/win32/wide_text.h"

namespace korrin::client_env {
namespace {

using korrin::win32::narrow;
using korrin::win32::widen;

// The subkey name buffer of the adapter enumeration: 255 characters and the NUL.
constexpr DWORD kSubkeyNameBuffer = 256;

struct OpenKey {
  HKEY handle = nullptr;
  OpenKey(HKEY root, std::string_view key) {
    if (RegOpenKeyExW(root, widen(key).c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
      handle = nullptr;
  }
  ~OpenKey() {
    if (handle != nullptr) RegCloseKey(handle);
  }
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;
};

ValueType value_type(DWORD type) {
  switch (type) {
    case REG_SZ:
      return ValueType::String;
    case REG_EXPAND_SZ:
      return ValueType::ExpandString;
    case REG_DWORD:
      return ValueType::Dword;
    default:
      return ValueType::Other;
  }
}

}  // namespace

bool WindowsRegistry::can_open(Hive hive, std::string_view key) {
  return OpenKey(root(hive), key).handle != nullptr;
}

std::optional<RegistryValue> WindowsRegistry::value(Hive hive, std::string_view key,
                                                    std::string_view name) {
  OpenKey open(root(hive), key);
  if (open.handle == nullptr) return std::nullopt;
  const std::wstring value_name = widen(name);
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueExW(open.handle, value_name.c_str(), nullptr, &type, nullptr, &size) !=
      ERROR_SUCCESS)
    return std::nullopt;
  std::string data(size, '\0');
  if (RegQueryValueExW(open.handle, value_name.c_str(), nullptr, &type,
                       reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS)
    return std::nullopt;
  data.resize(size);
  RegistryValue value;
  value.type = value_type(type);
  if (value.type == ValueType::Dword) {
    if (data.size() < sizeof(DWORD)) return std::nullopt;
    std::memcpy(&value.dword, data.data(), sizeof(DWORD));
  } else if (value.type != ValueType::Other) {
    value.text.resize(data.size() / sizeof(char16_t));
    std::memcpy(value.text.data(), data.data(), value.text.size() * sizeof(char16_t));
  }
  return value;
}

SubkeyAt WindowsRegistry::subkey_at(Hive hive, std::string_view key, std::uint32_t index) {
  OpenKey open(root(hive), key);
  if (open.handle == nullptr) return {EnumStatus::Failed, ""};
  wchar_t name[kSubkeyNameBuffer] = {};
  DWORD length = kSubkeyNameBuffer;
  const LSTATUS status =
      RegEnumKeyExW(open.handle, index, name, &length, nullptr, nullptr, nullptr, nullptr);
  if (status == ERROR_NO_MORE_ITEMS) return {EnumStatus::NoMoreItems, ""};
  if (status != ERROR_SUCCESS) return {EnumStatus::Failed, ""};
  return {EnumStatus::Found, narrow(std::wstring_view(name, length))};
}

ClientEnvironment collect_this_machine() {
  WindowsRegistry registry;
  return collect_registry_environment(
      registry, {GetSystemMetrics(SM_REMOTESESSION) != 0, platform::win32::process_is_elevated()});
}

}  // namespace korrin::client_env
