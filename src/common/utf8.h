#pragma once
// UTF-8 text as pages and MIDI track names carry it.
#include <string>
#include <string_view>

namespace korrin {

// Decodes UTF-8, replacing each maximal invalid subsequence with U+FFFD.
std::u32string decode_utf8_lossy(std::string_view bytes);
std::string encode_utf8(std::u32string_view text);

// The Unicode White_Space property.
bool is_unicode_space(char32_t c);
std::u32string_view trim_unicode_space(std::u32string_view text);

// Text from a file for showing: decoded as UTF-8 with replacements, control characters dropped,
// at most `max_chars` characters kept, white space trimmed.
std::string printable_text(std::string_view raw, std::size_t max_chars);

}  // namespace korrin
