/*
 * Remembers the page's appearance as a single word in a file, so that the next start can pick the
 * matching canvas colour. The command writes the word and remembered_window_background reads it
 * back, both through read_word and the same file name.
 */
#include "shell/window_background.h"

#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <string_view>

#include "common/atomic_file.h"

namespace korrin::shell {
namespace {

constexpr std::string_view kFileName = "window-background";
constexpr std::string_view kDark = "dark";
constexpr std::string_view kLight = "light";

// The pages' "--canvas" colours.
constexpr platform::Rgb kDarkCanvas{0x11 / 255.0, 0x13 / 255.0, 0x18 / 255.0};
// Channels are fractions of 255, so 0xee, or 238, becomes about 0.933.
constexpr platform::Rgb kLightCanvas{0xee / 255.0, 0xf0 / 255.0, 0xf3 / 255.0};

// A file that cannot be opened gives an empty string, which equals neither word.
std::string read_word(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

platform::Rgb remembered_window_background(const std::filesystem::path& data_dir) {
  // The whole content must match: "light" followed by a line break already counts as dark.
  return read_word(data_dir / kFileName) == kLight ? kLightCanvas : kDarkCanvas;
}

void register_window_background_command(CommandRegistry& registry,
                                        const std::filesystem::path& data_dir) {
  // The folder is captured by value, since the command runs after this function has returned.
  registry.add("remember_window_background", [data_dir](ArgReader& args) -> CommandRun {
    return [file = data_dir / kFileName,
            dark = args.boolean("dark")](const CallContext&) -> Result<Json> {
      const std::string_view word = dark ? kDark : kLight;
      // Every start reports the appearance; the file is only written when it changes.
      if (read_word(file) == word) return Json(nullptr);
      // An error here is dropped because the write below reports a folder that is still missing.
      std::error_code ignored;
      std::filesystem::create_directories(file.parent_path(), ignored);
      auto written = write_file_atomically(
          file, std::span(reinterpret_cast<const std::uint8_t*>(word.data()), word.size()));
      if (!written) return Error{"无法保存窗口背景: " + written.error()};
      return Json(nullptr);
    };
  });
}

}  // namespace korrin::shell
