/*
 * Downloads pictures into a folder and reports where each one lies. cache_pictures trims each
 * address, derives a file name from it and fetches only when no such file exists yet. An unusable
 * name or a failed download is logged and skipped, so the remaining pictures still go through.
 */
#include "daily_pwd_images/picture_cache.h"

#include <cstdio>
#include <span>

#include "common/atomic_file.h"
#include "common/utf8.h"

namespace korrin::daily {
namespace {

bool keeps(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') ||
         c == U'-' || c == U'.';
}

std::string trimmed(std::string_view text) {
  return encode_utf8(trim_unicode_space(decode_utf8_lossy(text)));
}

Status cache_one(const std::string& address, const std::filesystem::path& file,
                 const FetchPicture& fetch) {
  auto bytes = fetch(address);
  if (!bytes) return Error{bytes.error()};
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  if (error) return Error{error.message()};
  // Written atomically, so an interrupted write cannot leave a partial file that later runs would
  // take as cached.
  return write_file_atomically(
      file, std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
}

}  // namespace

std::string cached_file_name(std::string_view address) {
  const std::string text = trimmed(address);
  const std::size_t slash = text.rfind('/');
  std::u32string name = decode_utf8_lossy(slash == text.npos ? text : text.substr(slash + 1));
  for (char32_t& c : name) {
    // One underscore replaces each rejected code point: "pics/a b.png?v=2" becomes "a_b.png_v_2".
    if (!keeps(c)) c = U'_';
  }
  // An address ending in a slash leaves no name, and a leading dot would allow ".." or a hidden
  // file.
  if (name.empty() || name.front() == U'.') return "";
  return encode_utf8(name);
}

Json cache_pictures(const std::vector<std::pair<std::string, std::string>>& images,
                    const std::filesystem::path& folder, const FetchPicture& fetch) {
  Json cached = Json::object();
  for (const auto& [map, raw_address] : images) {
    const std::string address = trimmed(raw_address);
    if (address.empty()) continue;
    const std::string name = cached_file_name(address);
    if (name.empty()) {
      std::fprintf(stderr, "daily-pwd image %s: 文件名不可用\n", map.c_str());
      continue;
    }
    const std::filesystem::path file = folder / name;
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
      const Status written = cache_one(address, file, fetch);
      if (!written) {
        std::fprintf(stderr, "daily-pwd image %s: %s\n", map.c_str(), written.error().c_str());
        continue;
      }
    }
    // Keyed by map, so a repeated map keeps its last successful path.
    cached[map] = file.string();
  }
  return cached;
}

}  // namespace korrin::daily
