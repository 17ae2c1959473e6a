#pragma once
// The installer's file name in the update directory: the cleaned version, "-", and the cleaned
// last part of the download URL, e.g. "1.2.0-setup.exe".
#include <string>
#include <string_view>

namespace korrin::app_update {

// ASCII letters, digits, "-" and "." kept; every other character (UTF-8 byte) becomes "_".
std::string clean_name(std::string_view text);

// `version` is already trimmed and not empty; `url` is the normalised download URL. With
// `windows`, a name not ending in ".exe" gets it, so opening the file installs it.
std::string installer_file_name(std::string_view version, std::string_view url, bool windows);

}  // namespace korrin::app_update
