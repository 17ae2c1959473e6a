#pragma once
// Local files that pages may load (the cached daily map pictures): only regular files that
// really lie inside one of the allowed folders, after every symbolic link is followed.
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace korrin::shell {

class AssetScope {
 public:
  // Allows everything below `folder`. A folder that does not exist is ignored.
  void allow(const std::filesystem::path& folder);

  // The file a page asks for by its absolute path, or nullopt when it is outside every allowed
  // folder, names ".." anywhere, or is not a regular file.
  std::optional<std::filesystem::path> resolve(std::string_view requested) const;

 private:
  std::vector<std::filesystem::path> roots_;
};

// The folder for cached daily map pictures: "cache/daily-pwd-maps" beside the executable when it
// can be created there, else "daily-pwd-maps" in the app data folder; when neither can, the
// system's text of the last failure.
Result<std::filesystem::path> choose_daily_map_dir(const std::filesystem::path& exe_dir,
                                                   const std::filesystem::path& data_dir);

}  // namespace korrin::shell
