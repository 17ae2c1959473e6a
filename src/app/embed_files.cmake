# Writes a C++ source that holds every file below DIR, for find_ui_file() of src/app/ui_assets.h.
# Usage: cmake -DDIR=<folder> -DOUT=<file.cpp> -P embed_files.cmake
file(GLOB_RECURSE files RELATIVE ${DIR} ${DIR}/*)
list(SORT files)
set(arrays "")
set(entries "")
set(index 0)
foreach(file IN LISTS files)
  file(READ ${DIR}/${file} hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(APPEND arrays "constexpr char file${index}[] = {${bytes} 0};\n")
  string(APPEND entries "    UiFile{\"${file}\", std::string_view(file${index}, ${size})},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUT}.tmp "// Generated from the built pages; do not edit.
#include <array>

#include \"app/ui_assets.h\"

namespace korrin::app {
namespace {
${arrays}
constexpr std::array<UiFile, ${index}> kFiles = {
${entries}};
}  // namespace

std::optional<UiFile> find_ui_file(std::string_view path) {
  for (const UiFile& file : kFiles) {
    if (file.path == path) return file;
  }
  return std::nullopt;
}

}  // namespace korrin::app
")
file(RENAME ${OUT}.tmp ${OUT})
