#pragma once
// Every command the program offers pages: its permission set and whether it runs on the main
// thread (sync) or on a worker (async). A command listed here but registered by no module is
// answered as unknown.
#include <optional>
#include <span>
#include <string_view>

namespace korrin::shell {

enum class PermissionSet {
  AppUpdate,
  Appearance,
  Bubble,
  ClientEnv,
  DailyPwd,
  DeskToken,
  Harmonica,
  HarmonicaStatus,
  OpenUrl,
  ScoreEditor,
  SiteHttp,
};

enum class CommandKind { Sync, Async };

struct CatalogueEntry {
  std::string_view name;
  PermissionSet set;
  CommandKind kind;
};

std::span<const CatalogueEntry> command_catalogue();

std::optional<CatalogueEntry> find_in_catalogue(std::string_view name);

}  // namespace korrin::shell
