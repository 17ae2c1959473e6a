/*
 * Picks a page file's MIME type by comparing the end of its path with a fixed table of extensions.
 */
#include <array>
#include <utility>

#include "app/ui_assets.h"

namespace korrin::app {

std::string_view mime_type_of(std::string_view path) {
  constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kTypes = {{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".ogg", "audio/ogg"},
      {".mp3", "audio/mpeg"},
      {".wasm", "application/wasm"},
  }};
  for (const auto& [extension, type] : kTypes) {
    // The comparison is case-sensitive and includes the dot: "ui/app.js" matches ".js", while
    // "LOGO.PNG" matches nothing and gets the default below.
    if (path.ends_with(extension)) return type;
  }
  return "application/octet-stream";
}

}  // namespace korrin::app
