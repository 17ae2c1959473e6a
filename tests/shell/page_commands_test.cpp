// The pages and the native side agree on command names: every command a page's code can call
// exists in the catalogue and its window may call it. The page code is read from the entry script
// of each window along its relative imports, as the build bundles it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "shell/command_catalogue.h"
#include "shell/permissions.h"

namespace korrin::shell {
namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A relative import names a module without its extension, or a folder with an index module.
std::optional<fs::path> resolve_module(const fs::path& from_dir, const std::string& spec) {
  const fs::path base = (from_dir / spec).lexically_normal();
  for (const char* suffix : {"", ".ts", ".tsx", "/index.ts", "/index.tsx"}) {
    fs::path candidate = base;
    candidate += suffix;
    if (fs::is_regular_file(candidate) && candidate.extension() != ".css") return candidate;
  }
  return std::nullopt;
}

// Every command name called as invoke('name', ...) in the modules the entry reaches.
std::set<std::string> commands_reached_from(const fs::path& entry) {
  static const std::regex kImport(R"((?:from|import)\s*\(?\s*'(\.{1,2}/[^']+)')");
  static const std::regex kInvoke(R"(\binvoke\s*(?:<[^>()]*>)?\(\s*'([a-z_]+)')");
  std::set<std::string> commands;
  std::set<fs::path> seen{entry};
  std::vector<fs::path> pending{entry};
  while (!pending.empty()) {
    const fs::path file = pending.back();
    pending.pop_back();
    const std::string text = read_text(file);
    for (std::sregex_iterator it(text.begin(), text.end(), kImport), end; it != end; ++it) {
      auto module = resolve_module(file.parent_path(), (*it)[1]);
      if (module && seen.insert(*module).second) pending.push_back(*module);
    }
    for (std::sregex_iterator it(text.begin(), text.end(), kInvoke), end; it != end; ++it) {
      commands.insert((*it)[1]);
    }
  }
  return commands;
}

// A module reached from several windows may hold calls that only one of them makes (the editor
// imports the desk token's module for the token it redacts from logs, never to store one), so a
// command passes when a window that reaches it may call it.
TEST(PageCommands, EveryCommandAPageCallsIsCataloguedForAWindowThatReachesIt) {
  const fs::path pages = fs::path(KORRIN_SOURCE_DIR) / "ui" / "src";
  const struct {
    const char* entry;
    const char* window;
  } kEntries[] = {
      {"main.tsx", "main"},
      {"editor.tsx", "score-editor"},
      {"bubble.tsx", "bubble-harmonica"},
  };
  std::map<std::string, std::vector<std::string>> windows_of;
  for (const auto& [entry, window] : kEntries) {
    const std::set<std::string> called = commands_reached_from(pages / entry);
    EXPECT_FALSE(called.empty()) << entry << ": no command found; is the page code still read?";
    for (const std::string& name : called) windows_of[name].push_back(window);
  }
  for (const auto& [name, windows] : windows_of) {
    const auto catalogued = find_in_catalogue(name);
    if (!catalogued) {
      ADD_FAILURE() << "the pages call " << name << ", which the native side does not have";
      continue;
    }
    EXPECT_TRUE(std::any_of(
        windows.begin(), windows.end(),
        [&](const std::string& window) { return window_may_call(window, catalogued->set); }))
        << name << " is called only from windows that may not call it";
  }
}

}  // namespace
}  // namespace korrin::shell
