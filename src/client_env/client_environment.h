#pragma once
// What `client_environment` tells the log report about the machine: the system, the processor,
// the session, the text scale, the web view runtimes and the display adapters. A fact that
// cannot be read is an empty string, null, false or a shorter list; collecting never fails.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/json_number.h"

namespace korrin::client_env {

struct RuntimeEntry {
  // "HKLM" (installed for the machine), "HKLM32" or "HKCU" (for the user).
  std::string hive;
  std::string version;
  std::string location;
};

struct AdapterEntry {
  std::string name;
  std::string provider;
  std::string driver_version;
};

struct ClientEnvironment {
  std::string os_product_name;
  std::string os_display_version;
  std::string os_build;
  std::optional<std::uint32_t> os_ubr;
  std::string os_edition;
  std::string os_installation_type;
  std::string cpu;
  std::string computer_name;
  bool remote_session = false;
  bool running_as_admin = false;
  // Percent, as the desktop's text size setting stores it (100 is unscaled).
  std::optional<std::uint32_t> text_scale_factor;
  std::vector<RuntimeEntry> webview2;
  std::vector<RuntimeEntry> edge;
  std::vector<AdapterEntry> gpus;
};

// A report lists at most this many display adapters.
inline constexpr std::size_t kMaxAdapters = 8;

// The command's result: every key, in the order the desk service's reports are read in.
Json to_json(const ClientEnvironment& environment);

}  // namespace korrin::client_env
