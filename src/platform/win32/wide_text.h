#pragma once
// UTF-8 text of the program and UTF-16 text of the Windows API, converted both ways. Invalid
// sequences become U+FFFD.
#include <string>
#include <string_view>

namespace korrin::platform::win32 {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

}  // namespace korrin::platform::win32
