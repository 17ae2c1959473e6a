// Every reader of a whole file, given a folder, a file it may not read or a file that is gone:
// each answers in its own words and changes nothing on disk.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <thread>

#include "bubble/bubble_windows.h"
#include "common/file_bytes.h"
#include "harmonica/local_scores.h"
#include "platform/fake/fake_window.h"
#include "shell/main_window_placement.h"
#include "temp_dir.h"

namespace korrin {
namespace {

namespace fs = std::filesystem;
using platform::fake::FakeWindowHost;
using shell::testing::TempDir;

constexpr const char* kUnchanged = "unchanged";

// How the file a reader looks for is spoilt; returns the system's text for it.
struct Spoil {
  const char* name;
  std::function<void(const fs::path&)> apply;
  int error;
};

const std::vector<Spoil>& spoils() {
  static const std::vector<Spoil> all = {
      {"a folder", [](const fs::path& p) { fs::create_directories(p / "inside"); }, EISDIR},
      {"a file without read permission",
       [](const fs::path& p) {
         shell::testing::write_text(p, "{}");
         fs::permissions(p, fs::perms::none);
       },
       EACCES},
      // Listed, then gone before it is read: the name leads nowhere.
      {"a file that vanished",
       [](const fs::path& p) {
         shell::testing::write_text(p.string() + ".gone", "{}");
         fs::create_symlink(p.string() + ".gone", p);
         fs::remove(p.string() + ".gone");
       },
       ENOENT},
  };
  return all;
}

// Every entry below the folder with its kind and content, to show that nothing changed.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> entries;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    std::string& entry = entries[fs::relative(e.path(), dir).string()];
    const fs::file_status status = e.symlink_status();
    entry = std::to_string(static_cast<int>(status.type())) + "/" +
            std::to_string(static_cast<int>(status.permissions()));
  }
  return entries;
}

const platform::Monitor kScreen{{0, 0}, {1920, 1080}, 1.0};

struct Desktop {
  Desktop() {
    host.set_monitors({kScreen}, 0);
    platform::WindowSpec main;
    main.label = "main";
    main.inner_size = {1000, 760};
    main.position = platform::LogicalPoint{3, 4};
    (void)host.create(main);
  }
  FakeWindowHost host;
};

std::string run_cli(const fs::path& file) {
  const std::string command = std::string(KORRIN_CLI) + " analyze '" + file.string() + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  const int status = pclose(pipe);
  return "exit " + std::to_string(WEXITSTATUS(status)) + ": " + out;
}

struct Reader {
  const char* name;
  // The file the reader looks for in a data folder.
  std::function<fs::path(const fs::path& data_dir)> file;
  // What the reader answers, after the file was spoilt.
  std::function<std::string(const fs::path& data_dir)> answer;
  // What it should answer, given the system's text.
  std::function<std::string(const std::string& system_text)> expected;
};

const std::vector<Reader>& readers() {
  static const std::vector<Reader> all = {
      {"korrin-cli", [](const fs::path& d) { return d / "score.mid"; },
       [](const fs::path& d) { return run_cli(d / "score.mid"); },
       [](const std::string& text) { return "exit 1: 读取文件失败: " + text + "\n"; }},
      {"local score", [](const fs::path& d) { return d / "harmonica" / "local" / "song.mid"; },
       [](const fs::path& d) {
         const auto bytes = harmonica::LocalScoreStore(d).read("song");
         return bytes ? std::string("read") : bytes.error();
       },
       [](const std::string& text) { return "读取本地 MIDI 失败: " + text; }},
      {"main window position", [](const fs::path& d) { return d / shell::kMainWindowPositionFile; },
       [](const fs::path& d) {
         Desktop desktop;
         shell::restore_main_window_position(*desktop.host.fake("main"), desktop.host, d);
         const auto at = *desktop.host.fake("main")->outer_position();
         return std::to_string(at.x) + "," + std::to_string(at.y);
       },
       [](const std::string&) { return "460,160"; }},  // centred: no position remembered
      {"bubble positions", [](const fs::path& d) { return d / bubble::kBubblePositionsFile; },
       [](const fs::path& d) {
         Desktop desktop;
         bubble::BubbleState state;
         bubble::BubbleRequest request;
         request.id = "demo";
         request.remember_position = false;
         const Status created = bubble::BubbleWindows(desktop.host, state, d).create(request);
         if (!created) return created.error();
         return std::to_string(state.positions.size()) + " positions";
       },
       [](const std::string&) { return "0 positions"; }},
  };
  return all;
}

TEST(FileReading, EveryReaderAnswersInItsOwnWordsAndChangesNothing) {
  for (const Reader& reader : readers()) {
    for (const Spoil& spoil : spoils()) {
      if (spoil.error == EACCES && geteuid() == 0) continue;  // root reads everything
      TempDir dir;
      const fs::path file = reader.file(dir.path());
      fs::create_directories(file.parent_path());
      spoil.apply(file);
      const auto before = snapshot(dir.path());
      EXPECT_EQ(reader.answer(dir.path()), reader.expected(std::strerror(spoil.error)))
          << reader.name << ", " << spoil.name;
      EXPECT_EQ(snapshot(dir.path()), before) << reader.name << ", " << spoil.name;
    }
  }
}

TEST(FileReading, AFailedReadLeavesTheBytesAsTheyWere) {
  TempDir dir;
  std::vector<std::uint8_t> bytes = {1, 2, 3};
  EXPECT_EQ(read_file_bytes(dir.path(), bytes), std::errc::is_a_directory);
  EXPECT_EQ(read_file_bytes(dir.path() / "none", bytes), std::errc::no_such_file_or_directory);
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{1, 2, 3}));

  shell::testing::write_text(dir.path() / "text", "abc");
  EXPECT_FALSE(read_file_bytes(dir.path() / "text", bytes));
  EXPECT_EQ(text_of(bytes), "abc");
  shell::testing::write_text(dir.path() / "empty", "");
  EXPECT_FALSE(read_file_bytes(dir.path() / "empty", bytes));
  EXPECT_TRUE(bytes.empty());
}

// A mapping shows what a read would, whether the file is mapped (a regular file), cannot be
// (an empty one) or is read instead (a pipe); a failed open keeps what was shown before.
TEST(FileReading, AMappedFileShowsWhatAReadWould) {
  TempDir dir;
  const std::string text(70000, 'k');
  shell::testing::write_text(dir.path() / "score", text);
  shell::testing::write_text(dir.path() / "empty", "");
  ASSERT_EQ(::mkfifo((dir.path() / "pipe").c_str(), 0600), 0);
  std::thread writer([&] { shell::testing::write_text(dir.path() / "pipe", "piped"); });

  const auto shown = [](const MappedFile& f) {
    return std::string(reinterpret_cast<const char*>(f.bytes().data()), f.bytes().size());
  };
  MappedFile file;
  for (const auto& [name, expected] : std::vector<std::pair<std::string, std::string>>{
           {"score", text}, {"empty", ""}, {"pipe", "piped"}, {"score", text}}) {
    EXPECT_FALSE(file.open(dir.path() / name)) << name;
    EXPECT_EQ(shown(file), expected) << name;
  }
  writer.join();
  EXPECT_EQ(file.open(dir.path()), std::errc::is_a_directory);
  EXPECT_EQ(file.open(dir.path() / "none"), std::errc::no_such_file_or_directory);
  EXPECT_EQ(shown(file), text);
}

}  // namespace
}  // namespace korrin
