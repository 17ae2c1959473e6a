#include "shell/asset_scope.h"

#include <gtest/gtest.h>

#include <system_error>
#include <vector>

#include "temp_dir.h"

namespace korrin::shell {
namespace {

namespace fs = std::filesystem;

TEST(AssetScope, ServesOnlyRegularFilesReallyInsideAnAllowedFolder) {
  testing::TempDir dir;
  const fs::path maps = dir.path() / "maps";
  fs::create_directories(maps / "sub");
  testing::write_text(maps / "sub" / "a.png", "png");
  testing::write_text(dir.path() / "secret.txt", "secret");
  // Making links takes a privilege on Windows (and Wine has none): there the link cases go.
  std::error_code no_links;
  fs::create_symlink(dir.path() / "secret.txt", maps / "escape.png", no_links);
  if (!no_links) fs::create_directory_symlink(dir.path(), maps / "up", no_links);
  AssetScope scope;
  scope.allow(maps);

  EXPECT_EQ(scope.resolve((maps / "sub" / "a.png").string()),
            fs::canonical(maps / "sub" / "a.png"));
  std::vector<fs::path> refused = {
      maps / "sub" / ".." / "sub" / "a.png",  // ".." even when it stays inside
      maps / ".." / "secret.txt",             // ".." out of the folder
      maps / "sub",                           // a folder, not a file
      maps / "missing.png",                   // nothing there
      dir.path() / "secret.txt",              // outside
      fs::path("maps/sub/a.png"),             // relative
  };
  if (!no_links) {
    refused.push_back(maps / "escape.png");         // a link to a file outside
    refused.push_back(maps / "up" / "secret.txt");  // a linked folder outside
  }
  for (const fs::path& path : refused) EXPECT_FALSE(scope.resolve(path.string())) << path;
}

TEST(AssetScope, AFolderNamedLikeTheRootIsNotInsideIt) {
  testing::TempDir dir;
  fs::create_directories(dir.path() / "maps");
  fs::create_directories(dir.path() / "maps-other");
  testing::write_text(dir.path() / "maps-other" / "a.png", "png");
  AssetScope scope;
  scope.allow(dir.path() / "maps");
  EXPECT_FALSE(scope.resolve((dir.path() / "maps-other" / "a.png").string()));
}

TEST(DailyMapDir, FallsBackToTheDataFolderWhenBesideTheProgramCannotBeWritten) {
  testing::TempDir dir;
  const fs::path exe_dir = dir.path() / "bin";
  fs::create_directories(exe_dir);
  // A file where the "cache" folder would go makes the first choice impossible.
  testing::write_text(exe_dir / "cache", "");
  EXPECT_EQ(choose_daily_map_dir(exe_dir, dir.path() / "data").value(),
            dir.path() / "data" / "daily-pwd-maps");
  fs::remove(exe_dir / "cache");
  EXPECT_EQ(choose_daily_map_dir(exe_dir, dir.path() / "data").value(),
            exe_dir / "cache" / "daily-pwd-maps");
  EXPECT_TRUE(fs::is_directory(exe_dir / "cache" / "daily-pwd-maps"));
}

}  // namespace
}  // namespace korrin::shell
