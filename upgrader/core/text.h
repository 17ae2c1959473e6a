#pragma once
// Small text rules of upgrader's own (it links nothing of the program).
#include <cstdint>
#include <string>
#include <string_view>

namespace upgrader {

bool is_valid_utf8(std::string_view text);

// Without leading and trailing spaces, tabs and line breaks.
std::string trim_space(std::string_view text);

// VersionMajor: the leading decimal digits; 0 when there are none or they do not fit 32 bits.
std::uint32_t version_major(std::string_view version);
// VersionMinor: the digits right after the first non-digit character; 0 when there are none,
// when there is no such character, or when they do not fit 32 bits.
std::uint32_t version_minor(std::string_view version);

// The folder without its trailing "\" and "/"; empty when nothing else is left.
std::string trim_trailing_separators(std::string_view folder);

}  // namespace upgrader
