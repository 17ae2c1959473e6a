#include "client_env/registry_environment.h"

#include "common/utf8.h"

namespace korrin::client_env {
namespace {

constexpr std::string_view kCurrentVersion = R"(SOFTWARE\Microsoft\Windows NT\CurrentVersion)";
constexpr std::string_view kProcessor = R"(HARDWARE\DESCRIPTION\System\CentralProcessor\0)";
constexpr std::string_view kComputerName =
    R"(SYSTEM\CurrentControlSet\Control\ComputerName\ComputerName)";
constexpr std::string_view kAccessibility = R"(Software\Microsoft\Accessibility)";
constexpr std::string_view kClients = R"(SOFTWARE\Microsoft\EdgeUpdate\Clients\)";
constexpr std::string_view kClients32 = R"(SOFTWARE\WOW6432Node\Microsoft\EdgeUpdate\Clients\)";
constexpr std::string_view kWebView2Client = "{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr std::string_view kEdgeClient = "{56EB18F8-B008-4CBD-B6D2-8C97FE7E9062}";
constexpr std::string_view kDisplayClass =
    R"(SYSTEM\CurrentControlSet\Control\Class\{4d36e968-e325-11ce-bfc1-08002be10318})";
// The enumeration of the adapter class looks at no more subkeys than this.
constexpr std::uint32_t kMaxAdapterIndexes = 64;
// Longer subkey names do not fit the enumeration's name buffer.
constexpr std::size_t kMaxSubkeyName = 255;

std::u32string decode_utf16_lossy(std::u16string_view text) {
  std::u32string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      result += static_cast<char32_t>(0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      result += U'\uFFFD';
    } else {
      result += unit;
    }
  }
  return result;
}

std::vector<RuntimeEntry> runtimes(Registry& registry, std::string_view client) {
  struct Place {
    const char* hive_name;
    Hive hive;
    std::string_view clients;
  };
  std::vector<RuntimeEntry> entries;
  for (const Place& place : {Place{"HKLM", Hive::LocalMachine, kClients},
                             Place{"HKLM32", Hive::LocalMachine, kClients32},
                             Place{"HKCU", Hive::CurrentUser, kClients}}) {
    const std::string key = std::string(place.clients) + std::string(client);
    std::string version = read_string(registry, place.hive, key, "pv");
    if (version.empty()) continue;
    entries.push_back(
        {place.hive_name, std::move(version), read_string(registry, place.hive, key, "location")});
  }
  return entries;
}

std::vector<AdapterEntry> adapters(Registry& registry) {
  std::vector<AdapterEntry> list;
  if (!registry.can_open(Hive::LocalMachine, kDisplayClass)) return list;
  for (std::uint32_t index = 0; index < kMaxAdapterIndexes && list.size() < kMaxAdapters; ++index) {
    const SubkeyAt subkey = registry.subkey_at(Hive::LocalMachine, kDisplayClass, index);
    if (subkey.status == EnumStatus::NoMoreItems) break;
    if (subkey.status == EnumStatus::Failed || subkey.name.size() > kMaxSubkeyName) continue;
    const std::string key = std::string(kDisplayClass) + "\\" + subkey.name;
    std::string name = read_string(registry, Hive::LocalMachine, key, "DriverDesc");
    // The class key's "Configuration" and "Properties" subkeys are no adapters.
    if (name.empty()) continue;
    list.push_back({std::move(name), read_string(registry, Hive::LocalMachine, key, "ProviderName"),
                    read_string(registry, Hive::LocalMachine, key, "DriverVersion")});
  }
  return list;
}

}  // namespace

std::string read_string(Registry& registry, Hive hive, std::string_view key,
                        std::string_view name) {
  const auto value = registry.value(hive, key, name);
  if (!value || (value->type != ValueType::String && value->type != ValueType::ExpandString)) {
    return {};
  }
  std::u16string_view text = value->text;
  text = text.substr(0, text.find(u'\0'));
  return encode_utf8(trim_unicode_space(decode_utf16_lossy(text)));
}

std::optional<std::uint32_t> read_dword(Registry& registry, Hive hive, std::string_view key,
                                        std::string_view name) {
  const auto value = registry.value(hive, key, name);
  if (!value || value->type != ValueType::Dword) return std::nullopt;
  return value->dword;
}

ClientEnvironment collect_registry_environment(Registry& registry, SessionFacts session) {
  const Hive machine = Hive::LocalMachine;
  ClientEnvironment e;
  e.os_product_name = read_string(registry, machine, kCurrentVersion, "ProductName");
  e.os_display_version = read_string(registry, machine, kCurrentVersion, "DisplayVersion");
  e.os_build = read_string(registry, machine, kCurrentVersion, "CurrentBuild");
  e.os_ubr = read_dword(registry, machine, kCurrentVersion, "UBR");
  e.os_edition = read_string(registry, machine, kCurrentVersion, "EditionID");
  e.os_installation_type = read_string(registry, machine, kCurrentVersion, "InstallationType");
  e.cpu = read_string(registry, machine, kProcessor, "ProcessorNameString");
  e.computer_name = read_string(registry, machine, kComputerName, "ComputerName");
  e.remote_session = session.remote_session;
  e.running_as_admin = session.elevated;
  e.text_scale_factor = read_dword(registry, Hive::CurrentUser, kAccessibility, "TextScaleFactor");
  e.webview2 = runtimes(registry, kWebView2Client);
  e.edge = runtimes(registry, kEdgeClient);
  e.gpus = adapters(registry);
  return e;
}

}  // namespace korrin::client_env
