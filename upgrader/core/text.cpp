/*
 * Checks UTF-8, trims text and reads the first two numbers of a version string. The functions keep
 * no state and report bad input through their result, as false, 0 or an empty string. Both version
 * readers share one digit parser, so they treat overflow alike.
 */
#include "core/text.h"

namespace upgrader {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::uint32_t leading_number(std::string_view text) {
  std::uint64_t value = 0;
  for (char c : text) {
    if (!is_digit(c)) break;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Testing after each digit keeps value small enough that the next step cannot wrap 64 bits.
    // "4294967296" gives 0, not a cut-off number.
    if (value > UINT32_MAX) return 0;
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2;
      code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      code = lead & 0x07;
    } else {
      return false;
    }
    // A sequence cut short by the end of the text is refused before its missing bytes would be
    // read.
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // kSmallest is indexed by sequence length. The bytes C0 80 decode to 0 with length 2, which is
    // below 0x80, so this overlong zero is refused.
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
      return false;
    i += length;
  }
  return true;
}

std::string trim_space(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n\v\f";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(kSpace) - first + 1));
}

std::uint32_t version_major(std::string_view version) { return leading_number(version); }

std::uint32_t version_minor(std::string_view version) {
  std::size_t i = 0;
  while (i < version.size() && is_digit(version[i])) ++i;
  if (i == version.size()) return 0;
  // In "2.15.1" the scan stops at index 1 and "15.1" gives 15. In "2..5" the text after the first
  // dot starts with a non-digit, which gives 0.
  return leading_number(version.substr(i + 1));
}

std::string trim_trailing_separators(std::string_view folder) {
  while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/'))
    folder.remove_suffix(1);
  return std::string(folder);
}

}  // namespace upgrader
