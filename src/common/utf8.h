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

}  // namespace korrin
