#pragma once
// The environment report on Windows, read from the registry through a narrow view of it, so
// the rules are the same for the real registry and for the fake one of the tests.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "client_env/client_environment.h"

namespace korrin::client_env {

enum class Hive { LocalMachine, CurrentUser };

enum class ValueType { String, ExpandString, Dword, Other };

struct RegistryValue {
  ValueType type = ValueType::Other;
  // The UTF-16 data of a string value, as stored (it may hold a NUL and what follows).
  std::u16string text;
  std::uint32_t dword = 0;
};

enum class EnumStatus { Found, NoMoreItems, Failed };

struct SubkeyAt {
  EnumStatus status = EnumStatus::Failed;
  std::string name;
};

class Registry {
 public:
  virtual ~Registry() = default;
  // Whether `key` can be opened for reading.
  virtual bool can_open(Hive hive, std::string_view key) = 0;
  // A value of `key`; nullopt when the key or the value cannot be read.
  virtual std::optional<RegistryValue> value(Hive hive, std::string_view key,
                                             std::string_view name) = 0;
  // The name of the subkey at `index` of an enumeration of `key`'s subkeys.
  virtual SubkeyAt subkey_at(Hive hive, std::string_view key, std::uint32_t index) = 0;
};

// A string value: REG_SZ or REG_EXPAND_SZ, up to its first NUL, unpaired surrogates replaced,
// trimmed; "" for anything else.
std::string read_string(Registry& registry, Hive hive, std::string_view key, std::string_view name);

// A REG_DWORD value; nullopt for anything else.
std::optional<std::uint32_t> read_dword(Registry& registry, Hive hive, std::string_view key,
                                        std::string_view name);

// What the Windows APIs other than the registry tell.
struct SessionFacts {
  bool remote_session = false;
  bool elevated = false;
};

ClientEnvironment collect_registry_environment(Registry& registry, SessionFacts session);

}  // namespace korrin::client_env
