/*
 * Converts between UTF-8 bytes and UTF-32 code points and cleans text for display. Filtering and
 * trimming work on the decoded form, so printable_text never splits a multi-byte sequence when it
 * cuts at its limit. Decoding accepts any bytes and replaces what is invalid.
 */
#include "common/utf8.h"

namespace korrin {

std::u32string decode_utf8_lossy(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  std::size_t i = 0;
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  while (i < s.size()) {
    const unsigned char b = byte(i);
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    int len = 0;
    char32_t c = 0;
    // The second byte's range carries checks the lead byte can't: after E0 and F0 it excludes
    // overlong forms, after ED the surrogates, after F4 values above U+10FFFF. C0 and C1 could
    // only start overlong forms, so they match no branch below.
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (b >= 0xC2 && b <= 0xDF)
      len = 2, c = b & 0x1F;
    else if (b >= 0xE0 && b <= 0xEF) {
      len = 3, c = b & 0x0F;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4, c = b & 0x07;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    }
    if (len == 0) {
      out.push_back(U'\uFFFD');
      ++i;
      continue;
    }
    std::size_t k = 1;
    for (; k < static_cast<std::size_t>(len) && i + k < s.size(); ++k) {
      const unsigned char cb = byte(i + k);
      if (cb < (k == 1 ? lo : 0x80) || cb > (k == 1 ? hi : 0xBF)) break;
      c = c << 6 | (cb & 0x3F);
    }
    if (k == static_cast<std::size_t>(len)) {
      out.push_back(c);
    } else {
      out.push_back(U'\uFFFD');
    }
    // Only the accepted bytes are consumed; the one that broke the sequence is read again as a
    // possible lead. E2 82 41 gives one U+FFFD and then "A".
    i += k;
  }
  return out;
}

std::string encode_utf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      // U+20AC becomes E2 82 AC.
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::u32string_view trim_unicode_space(std::u32string_view text) {
  while (!text.empty() && is_unicode_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_unicode_space(text.back())) text.remove_suffix(1);
  // A view into the caller's characters, which must outlive it.
  return text;
}

std::string printable_text(std::string_view raw, std::size_t max_chars) {
  const auto is_control = [](char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); };
  std::u32string text;
  for (char32_t c : decode_utf8_lossy(raw)) {
    if (is_control(c)) continue;
    // Dropped controls do not count towards the limit, but leading spaces do, since trimming comes
    // last: two spaces and "abc" with a limit of 3 give "a".
    if (text.size() == max_chars) break;
    text.push_back(c);
  }
  return encode_utf8(trim_unicode_space(text));
}

}  // namespace korrin
