#include "client_env/linux_parsers.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace korrin::client_env {
namespace {

constexpr std::string_view kSpace = " \t\r\n\v\f";

// Calls `line` for every line of `text` until it returns false.
template <class Visit>
void each_line(std::string_view text, Visit visit) {
  while (!text.empty()) {
    const auto end = text.find('\n');
    if (!visit(text.substr(0, end))) return;
    if (end == std::string_view::npos) return;
    text.remove_prefix(end + 1);
  }
}

// An os-release value: shell-like quoting with "", '' and backslash escapes.
std::string unquote(std::string_view value) {
  if (value.size() < 2 || (value.front() != '"' && value.front() != '\'') ||
      value.back() != value.front()) {
    return std::string(value);
  }
  const char quote = value.front();
  value = value.substr(1, value.size() - 2);
  std::string result;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (quote == '"' && value[i] == '\\' && i + 1 < value.size()) ++i;
    result += value[i];
  }
  return result;
}

bool nonempty(const EnvLookup& env, const char* name) {
  const auto value = env(name);
  return value && !value->empty();
}

bool is_hex_digits(std::string_view text, std::size_t count) {
  if (text.size() < count) return false;
  for (std::size_t i = 0; i < count; ++i) {
    if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

std::optional<std::uint16_t> hex4(std::string_view text) {
  std::uint16_t value = 0;
  if (!is_hex_digits(text, 4)) return std::nullopt;
  std::from_chars(text.data(), text.data() + 4, value, 16);
  return value;
}

}  // namespace

std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(kSpace) - first + 1));
}

std::map<std::string, std::string> parse_os_release(std::string_view text) {
  std::map<std::string, std::string> values;
  each_line(text, [&values](std::string_view line) {
    const std::string entry = trimmed(line);
    const auto equals = entry.find('=');
    if (entry.empty() || entry.front() == '#' || equals == std::string::npos) return true;
    values[entry.substr(0, equals)] = unquote(std::string_view(entry).substr(equals + 1));
    return true;
  });
  return values;
}

std::string cpu_model(std::string_view cpuinfo) {
  std::string model;
  each_line(cpuinfo, [&model](std::string_view line) {
    const auto colon = line.find(':');
    if (colon == std::string_view::npos || trimmed(line.substr(0, colon)) != "model name") {
      return true;
    }
    model = trimmed(line.substr(colon + 1));
    return false;
  });
  return model;
}

bool is_remote_session(const EnvLookup& env) {
  if (nonempty(env, "SSH_CONNECTION") || nonempty(env, "SSH_CLIENT") || nonempty(env, "SSH_TTY") ||
      nonempty(env, "XRDP_SESSION")) {
    return true;
  }
  // "host:0" names a display on another machine; ":0" and "unix:0" are local.
  const auto display = env("DISPLAY").value_or("");
  const auto colon = display.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  const std::string host = display.substr(0, colon);
  return host != "unix" && host.front() != '/';
}

std::optional<std::uint32_t> text_scale_percent(std::optional<double> factor) {
  if (!factor || !std::isfinite(*factor) || *factor <= 0 || *factor > 10) return std::nullopt;
  return static_cast<std::uint32_t>(std::lround(*factor * 100));
}

std::optional<std::uint16_t> parse_hex_id(std::string_view text) {
  const std::string id = trimmed(text);
  if (id.size() != 6 || id[0] != '0' || (id[1] != 'x' && id[1] != 'X')) return std::nullopt;
  return hex4(std::string_view(id).substr(2));
}

PciNames pci_names(std::string_view pci_ids, std::uint16_t vendor, std::uint16_t device) {
  PciNames names;
  bool in_vendor = false;
  each_line(pci_ids, [&](std::string_view line) {
    if (line.empty() || line.front() == '#') return true;
    if (line.front() != '\t') {
      // The device classes follow the vendors; nothing after them names a vendor.
      if (line.front() == 'C' && line.size() > 1 && line[1] == ' ') return false;
      if (in_vendor) return false;
      in_vendor = hex4(line) == vendor;
      if (in_vendor) names.vendor = trimmed(line.substr(4));
      return true;
    }
    if (in_vendor && line.size() > 1 && line[1] != '\t' && hex4(line.substr(1)) == device) {
      names.device = trimmed(line.substr(5));
      return false;
    }
    return true;
  });
  return names;
}

std::string uevent_value(std::string_view uevent, std::string_view key) {
  std::string value;
  each_line(uevent, [&](std::string_view line) {
    if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == '=') {
      value = trimmed(line.substr(key.size() + 1));
      return false;
    }
    return true;
  });
  return value;
}

}  // namespace korrin::client_env
