#pragma once
// The Linux facts of the environment report, read from the texts the system keeps them in.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace korrin::client_env {

// The assignments of an os-release file; quoted values are unquoted and unescaped.
std::map<std::string, std::string> parse_os_release(std::string_view text);

// The processor's model name from /proc/cpuinfo (its first "model name"), or "".
std::string cpu_model(std::string_view cpuinfo);

// `text` without white space at either end.
std::string trimmed(std::string_view text);

using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

// Whether this session is used from another machine: a login over SSH, a remote desktop
// session, or an X display on another host.
bool is_remote_session(const EnvLookup& env);

// The desktop's text scaling factor (1.25 for 125 %) as a percentage; nullopt when unknown or
// out of any sensible range.
std::optional<std::uint32_t> text_scale_percent(std::optional<double> factor);

// A "0x8086" style id from sysfs.
std::optional<std::uint16_t> parse_hex_id(std::string_view text);

struct PciNames {
  std::string vendor;
  std::string device;
};

// The vendor's and the device's names in a pci.ids database; empty when not listed.
PciNames pci_names(std::string_view pci_ids, std::uint16_t vendor, std::uint16_t device);

// The value of `key` in a sysfs uevent file ("DRIVER=i915" lines), or "".
std::string uevent_value(std::string_view uevent, std::string_view key);

}  // namespace korrin::client_env
