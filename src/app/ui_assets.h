#pragma once
// The pages built into the program: every file of the built ui/ project, by its path.
#include <optional>
#include <string_view>

namespace korrin::app {

struct UiFile {
  std::string_view path;
  std::string_view bytes;
};

std::optional<UiFile> find_ui_file(std::string_view path);

// The MIME type a page file is served with, from its extension.
std::string_view mime_type_of(std::string_view path);

}  // namespace korrin::app
