// The pages and the native side agree on command names: every command a page's code can call
// exists in the catalogue and its window may call it. The page code is read from the entry script
// of each window along its relative imports, as the build bundles it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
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
std::optional<fs::path> resolve_module(const fs::path& from_dir, const std::string& import_name) {
  const fs::path base = (from_dir / import_name).lexically_normal();
  for (const char* suffix : {"", ".ts", ".tsx", "/index.ts", "/index.tsx"}) {
    fs::path candidate = base;
    candidate += suffix;
    if (fs::is_regular_file(candidate) && candidate.extension() != ".css") return candidate;
  }
  return std::nullopt;
}

bool ends_with_word(std::string_view before, std::string_view word) {
  while (!before.empty() &&
         (before.back() == ' ' || before.back() == '\n' || before.back() == '(')) {
    before.remove_suffix(1);
  }
  return before.ends_with(word);
}

// The relative module names of `import ... from './x'`, `import './x'` and `import('./x')`.
std::vector<std::string> relative_imports(std::string_view text) {
  std::vector<std::string> names;
  for (std::size_t at = text.find('\''); at != std::string_view::npos;
       at = text.find('\'', at + 1)) {
    const std::string_view rest = text.substr(at + 1);
    if (!rest.starts_with("./") && !rest.starts_with("../")) continue;
    const std::string_view before = text.substr(0, at);
    if (!ends_with_word(before, "from") && !ends_with_word(before, "import")) continue;
    const std::size_t end = rest.find('\'');
    if (end == std::string_view::npos) break;
    names.emplace_back(rest.substr(0, end));
  }
  return names;
}

// The names of `invoke('name', ...)` and `invoke<T>('name', ...)`.
std::vector<std::string> invoked_names(std::string_view text) {
  std::vector<std::string> names;
  for (std::size_t at = text.find("invoke"); at != std::string_view::npos;
       at = text.find("invoke", at + 1)) {
    std::size_t i = at + 6;
    if (i < text.size() && text[i] == '<') i = text.find('>', i) + 1;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\n')) ++i;
    if (i >= text.size() || text[i] != '(') continue;
    ++i;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\n')) ++i;
    if (i >= text.size() || text[i] != '\'') continue;
    const std::size_t end = text.find('\'', i + 1);
    const std::string_view name = text.substr(i + 1, end - i - 1);
    if (!name.empty() &&
        name.find_first_not_of("abcdefghijklmnopqrstuvwxyz_") == std::string_view::npos) {
      names.emplace_back(name);
    }
  }
  return names;
}

// Every command name called as invoke('name', ...) in the modules the entry reaches.
std::set<std::string> commands_reached_from(const fs::path& entry) {
  std::set<std::string> commands;
  std::set<fs::path> seen{entry};
  std::vector<fs::path> pending{entry};
  while (!pending.empty()) {
    const fs::path file = pending.back();
    pending.pop_back();
    const std::string text = read_text(file);
    for (const std::string& import_name : relative_imports(text)) {
      auto module = resolve_module(file.parent_path(), import_name);
      if (module && seen.insert(*module).second) pending.push_back(*module);
    }
    for (std::string& name : invoked_names(text)) commands.insert(std::move(name));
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
