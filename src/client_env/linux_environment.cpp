#include "client_env/linux_environment.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace korrin::client_env {
namespace {

namespace fs = std::filesystem;

// The pci.ids database is large, the other files are a few kilobytes.
constexpr std::uintmax_t kMaxFileBytes = 8 * 1024 * 1024;

std::string read_text(const fs::path& path) {
  std::error_code error;
  // Files under /proc and /sys report a size of 0 or 4096 whatever they hold.
  if (const auto size = fs::file_size(path, error); !error && size > kMaxFileBytes) return {};
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

fs::path under(const fs::path& root, const char* absolute) {
  return root / fs::path(absolute).relative_path();
}

std::map<std::string, std::string> os_release(const fs::path& root) {
  std::string text = read_text(under(root, "/etc/os-release"));
  if (text.empty()) text = read_text(under(root, "/usr/lib/os-release"));
  return parse_os_release(text);
}

std::string value_of(const std::map<std::string, std::string>& values, const char* key) {
  const auto found = values.find(key);
  return found == values.end() ? std::string() : found->second;
}

// The cards of /sys/class/drm ("card0", "card1"; not their connectors), in number order.
std::vector<std::pair<int, fs::path>> drm_cards(const fs::path& drm) {
  std::vector<std::pair<int, fs::path>> cards;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(drm, error)) {
    const std::string name = entry.path().filename().string();
    if (name.size() <= 4 || name.compare(0, 4, "card") != 0) continue;
    const std::string number = name.substr(4);
    if (!std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        number.size() > 6) {
      continue;
    }
    cards.emplace_back(std::stoi(number), entry.path());
  }
  std::sort(cards.begin(), cards.end());
  return cards;
}

std::string pci_database(const fs::path& root) {
  for (const char* path : {"/usr/share/misc/pci.ids", "/usr/share/hwdata/pci.ids"}) {
    std::string text = read_text(under(root, path));
    if (!text.empty()) return text;
  }
  return {};
}

// An adapter: its names from the PCI database when listed there, else the kernel driver's.
std::optional<AdapterEntry> adapter(const fs::path& root, const fs::path& card,
                                    std::string_view pci_ids) {
  const fs::path device = card / "device";
  const std::string driver = uevent_value(read_text(device / "uevent"), "DRIVER");
  const auto vendor_id = parse_hex_id(read_text(device / "vendor"));
  const auto device_id = parse_hex_id(read_text(device / "device"));
  PciNames names;
  if (vendor_id && device_id) names = pci_names(pci_ids, *vendor_id, *device_id);
  AdapterEntry entry;
  entry.name = !names.device.empty() ? names.device : driver;
  if (entry.name.empty()) return std::nullopt;
  entry.provider = names.vendor;
  if (!driver.empty()) {
    entry.driver_version = trimmed(read_text(root / "sys/module" / driver / "version"));
  }
  return entry;
}

std::vector<AdapterEntry> adapters(const fs::path& root) {
  std::vector<AdapterEntry> list;
  const auto cards = drm_cards(under(root, "/sys/class/drm"));
  if (cards.empty()) return list;
  const std::string pci_ids = pci_database(root);
  for (const auto& [number, card] : cards) {
    if (list.size() == kMaxAdapters) break;
    if (auto entry = adapter(root, card, pci_ids)) list.push_back(std::move(*entry));
  }
  return list;
}

}  // namespace

ClientEnvironment collect_linux_environment(const LinuxProbes& probes) {
  const auto os = os_release(probes.root);
  ClientEnvironment e;
  e.os_product_name = value_of(os, "NAME");
  e.os_display_version = value_of(os, "VERSION");
  e.os_build = trimmed(read_text(under(probes.root, "/proc/sys/kernel/osrelease")));
  e.os_edition = value_of(os, "VARIANT");
  e.cpu = cpu_model(read_text(under(probes.root, "/proc/cpuinfo")));
  e.computer_name = trimmed(read_text(under(probes.root, "/proc/sys/kernel/hostname")));
  e.remote_session = is_remote_session(probes.env);
  e.running_as_admin = probes.is_superuser();
  e.text_scale_factor = text_scale_percent(probes.text_scale());
  if (auto runtime = probes.web_runtime()) {
    // A system library serves every user of the machine.
    e.webview2.push_back({"HKLM", runtime->version, runtime->location});
  }
  e.gpus = adapters(probes.root);
  return e;
}

}  // namespace korrin::client_env
