/*
 * Decides which local files pages may load and picks the folder for cached pictures. allow()
 * stores each root in canonical form and resolve() brings the requested path to the same form, so
 * links are already followed on both sides when the two are compared.
 */
#include "shell/asset_scope.h"

#include <algorithm>

namespace korrin::shell {
namespace {

bool is_within(const std::filesystem::path& file, const std::filesystem::path& root) {
  // Compares whole path components rather than text: /a/maps contains /a/maps/x.png but not
  // /a/maps2/x.png. The second condition demands at least one component below the root, so the
  // root itself does not count.
  auto [root_end, file_it] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
  return root_end == root.end() && file_it != file.end();
}

}  // namespace

void AssetScope::allow(const std::filesystem::path& folder) {
  std::error_code error;
  auto root = std::filesystem::canonical(folder, error);
  if (!error && std::filesystem::is_directory(root, error)) roots_.push_back(std::move(root));
}

std::optional<std::filesystem::path> AssetScope::resolve(std::string_view requested) const {
  const std::filesystem::path path(requested);
  if (!path.is_absolute()) return std::nullopt;
  if (std::any_of(path.begin(), path.end(), [](const auto& part) { return part == ".."; })) {
    return std::nullopt;
  }
  std::error_code error;
  const auto real = std::filesystem::canonical(path, error);
  if (error || !std::filesystem::is_regular_file(real, error)) return std::nullopt;
  for (const auto& root : roots_) {
    if (is_within(real, root)) return real;
  }
  return std::nullopt;
}

Result<std::filesystem::path> choose_daily_map_dir(const std::filesystem::path& exe_dir,
                                                   const std::filesystem::path& data_dir) {
  std::error_code error;
  for (const auto& candidate :
       {exe_dir / "cache" / "daily-pwd-maps", data_dir / "daily-pwd-maps"}) {
    error.clear();
    std::filesystem::create_directories(candidate, error);
    if (!error && std::filesystem::is_directory(candidate, error)) return candidate;
    // is_directory can answer false without setting an error; without this the final message could
    // be the text for success.
    if (!error) error = std::make_error_code(std::errc::not_a_directory);
  }
  return Error{error.message()};
}

}  // namespace korrin::shell
