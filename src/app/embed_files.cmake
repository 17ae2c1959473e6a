# Writes a C++ source that holds every file below DIR, for find_ui_file() of src/app/ui_assets.h.
# Usage: cmake -DDIR=<folder> -DOUT=<file.cpp> -P embed_files.cmake
# The assembler copies each file in with .incbin: the compiler never parses the bytes, so the
# samples (megabytes) cost the build next to nothing. Files are read when the source is compiled.
file(GLOB_RECURSE files RELATIVE ${DIR} ${DIR}/*)
list(SORT files)
set(blobs "")
set(entries "")
set(index 0)
foreach(file IN LISTS files)
  if(file MATCHES "[\"\\\\\n]")
    message(FATAL_ERROR "cannot embed a file whose name holds a quote or backslash: ${file}")
  endif()
  file(SIZE ${DIR}/${file} size)
  set(symbol korrin_ui_file${index})
  string(APPEND blobs "asm(\".section .rodata\\n.global ${symbol}\\n.hidden ${symbol}\\n"
                      "${symbol}:\\n.incbin \\\"${DIR}/${file}\\\"\\n.previous\");\n"
                      "extern \"C\" const char ${symbol}[];\n")
  string(APPEND entries "    UiFile{\"${file}\", std::string_view(${symbol}, ${size})},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUT}.tmp "// Generated from the built pages; do not edit.
#include <array>

#include \"app/ui_assets.h\"

${blobs}
namespace korrin::app {
namespace {
const std::array<UiFile, ${index}> kFiles = {{
${entries}}};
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
