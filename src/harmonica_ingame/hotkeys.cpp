/*
 * Turns the hotkeys argument into the settings a performance uses, in two steps. Parsing accepts
 * an object or an array, brings both into one list of seven fields and checks their types.
 * Validation then checks the range and uniqueness of the key codes and fills in default labels.
 */
#include "harmonica_ingame/hotkeys.h"

#include <limits>

#include "common/utf8.h"

namespace korrin::ingame {
namespace {

Result<std::int32_t> read_code(const Json& v, const char* name) {
  // Unsigned values are compared as unsigned, because one above the 64-bit signed range would not
  // survive the conversion. 2147483647 passes, 2147483648 does not, and 120.0 fails as it is not
  // an integer.
  if (!v.is_number_integer() ||
      (v.is_number_unsigned() &&
       v.get<std::uint64_t>() > std::numeric_limits<std::int32_t>::max()) ||
      (!v.is_number_unsigned() &&
       (v.get<std::int64_t>() < std::numeric_limits<std::int32_t>::min() ||
        v.get<std::int64_t>() > std::numeric_limits<std::int32_t>::max())))
    return Error{std::string("hotkeys.") + name + ": expected a 32-bit integer"};
  return static_cast<std::int32_t>(v.get<std::int64_t>());
}

Result<std::optional<std::string>> read_label(const Json& v, const char* name) {
  if (v.is_null()) return std::optional<std::string>{};
  if (!v.is_string()) return Error{std::string("hotkeys.") + name + ": expected a string or null"};
  return std::optional<std::string>{v.get<std::string>()};
}

}  // namespace

bool is_blank(const std::string& text) {
  return trim_unicode_space(decode_utf8_lossy(text)).empty();
}

Result<HarmonicaHotkeys> parse_hotkeys(const Json& value) {
  // This order is also the order of the array form. The first four are required codes and the last
  // three are optional labels; the loops below rely on that split.
  static const char* const kNames[7] = {"play",      "stop",        "slower",     "faster",
                                        "playLabel", "slowerLabel", "fasterLabel"};
  const Json* fields[7] = {};
  // Stands in for a missing label, so absent and null read alike. It is static because the fields
  // hold pointers.
  static const Json kNull;
  if (value.is_array()) {
    if (value.size() != 7) return Error{"hotkeys: expected 7 values"};
    for (int i = 0; i < 7; ++i) fields[i] = &value[static_cast<std::size_t>(i)];
  } else if (value.is_object()) {
    for (int i = 0; i < 7; ++i) {
      auto it = value.find(kNames[i]);
      if (it == value.end() && i < 4) return Error{std::string("hotkeys: missing ") + kNames[i]};
      fields[i] = it == value.end() ? &kNull : &*it;
    }
  } else {
    return Error{"hotkeys: expected an object or an array"};
  }
  HarmonicaHotkeys h;
  std::int32_t* codes[4] = {&h.play, &h.stop, &h.slower, &h.faster};
  for (int i = 0; i < 4; ++i) {
    auto code = read_code(*fields[i], kNames[i]);
    if (!code) return Error{code.error()};
    *codes[i] = *code;
  }
  std::optional<std::string>* labels[3] = {&h.play_label, &h.slower_label, &h.faster_label};
  for (int i = 0; i < 3; ++i) {
    auto label = read_label(*fields[4 + i], kNames[4 + i]);
    if (!label) return Error{label.error()};
    *labels[i] = std::move(*label);
  }
  return h;
}

Result<HotkeySettings> validate_hotkeys(const std::optional<HarmonicaHotkeys>& hotkeys) {
  HotkeySettings s;
  if (!hotkeys) return s;
  const std::int32_t codes[4] = {hotkeys->play, hotkeys->stop, hotkeys->slower, hotkeys->faster};
  // Parsing lets any 32-bit integer through, negatives included, so this range check is what makes
  // the unsigned casts below keep their values.
  for (std::int32_t c : codes)
    if (c < 8 || c > 254) return Error{kHotkeyInvalid};
  // Compares each pair once; two actions on one key fail the whole set.
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j)
      if (codes[i] == codes[j]) return Error{kHotkeyRepeated};
  s.play_vk = static_cast<std::uint32_t>(codes[0]);
  s.stop_vk = static_cast<std::uint32_t>(codes[1]);
  s.slower_vk = static_cast<std::uint32_t>(codes[2]);
  s.faster_vk = static_cast<std::uint32_t>(codes[3]);
  const auto label = [](const std::optional<std::string>& given, std::string& out) {
    // An absent or blank label leaves the default in place. Any other is copied as given, with its
    // surrounding spaces.
    if (given && !is_blank(*given)) out = *given;
  };
  label(hotkeys->play_label, s.play_label);
  label(hotkeys->slower_label, s.slower_label);
  label(hotkeys->faster_label, s.faster_label);
  return s;
}

}  // namespace korrin::ingame
