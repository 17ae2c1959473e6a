#include "shell/command_catalogue.h"

#include <array>

namespace korrin::shell {
namespace {

using enum PermissionSet;
using enum CommandKind;

constexpr std::array kCatalogue = {
    CatalogueEntry{"download_app_update", AppUpdate, Async},
    CatalogueEntry{"launch_app_update", AppUpdate, Sync},
    // The main page's appearance, shown by its window before the page paints at the next start.
    CatalogueEntry{"remember_window_background", Appearance, Sync},
    CatalogueEntry{"create_bubble_window", Bubble, Async},
    CatalogueEntry{"close_bubble_window", Bubble, Async},
    CatalogueEntry{"remember_bubble_position", Bubble, Sync},
    CatalogueEntry{"client_environment", ClientEnv, Sync},
    CatalogueEntry{"cache_daily_pwd_images", DailyPwd, Async},
    CatalogueEntry{"play_harmonica", Harmonica, Async},
    CatalogueEntry{"preview_harmonica", Harmonica, Async},
    CatalogueEntry{"preview_harmonica_cached", Harmonica, Sync},
    CatalogueEntry{"harmonica_score_notes", Harmonica, Async},
    CatalogueEntry{"harmonica_score_notes_cached", Harmonica, Sync},
    CatalogueEntry{"harmonica_peek_cached_song_id", Harmonica, Sync},
    CatalogueEntry{"harmonica_has_cached_midi", Harmonica, Sync},
    CatalogueEntry{"harmonica_analyze_midi", Harmonica, Sync},
    CatalogueEntry{"harmonica_editor_import_midi", Harmonica, Sync},
    CatalogueEntry{"harmonica_editor_export_midi", Harmonica, Sync},
    CatalogueEntry{"harmonica_save_local_midi", Harmonica, Sync},
    CatalogueEntry{"harmonica_read_local_midi", Harmonica, Sync},
    CatalogueEntry{"harmonica_export_processed_midi", Harmonica, Sync},
    CatalogueEntry{"harmonica_delete_local_midi", Harmonica, Sync},
    CatalogueEntry{"harmonica_score_notes_local", Harmonica, Sync},
    CatalogueEntry{"preview_harmonica_local", Harmonica, Sync},
    CatalogueEntry{"start_harmonica_ingame", Harmonica, Async},
    CatalogueEntry{"start_harmonica_ingame_cached", Harmonica, Sync},
    CatalogueEntry{"start_harmonica_ingame_local", Harmonica, Sync},
    CatalogueEntry{"set_harmonica_play_speed", Harmonica, Sync},
    CatalogueEntry{"stop_harmonica_ingame", Harmonica, Sync},
    // The last performance status sent, for the bubble, which opens after the start sent it.
    CatalogueEntry{"harmonica_ingame_status", HarmonicaStatus, Sync},
    CatalogueEntry{"is_running_as_admin", Harmonica, Sync},
    CatalogueEntry{"relaunch_as_admin", Harmonica, Sync},
    CatalogueEntry{"open_external_url", OpenUrl, Sync},
    CatalogueEntry{"open_default_apps_settings", OpenUrl, Sync},
    CatalogueEntry{"create_score_editor_window", ScoreEditor, Async},
    // The editor page's unsaved-changes flag, asked when its window is closed from outside.
    CatalogueEntry{"score_editor_report_changes", Harmonica, Sync},
    CatalogueEntry{"site_http", SiteHttp, Async},
    CatalogueEntry{"site_http_multipart", SiteHttp, Async},
    // The desk service's token in the user's protected store (the Secret Service answers over
    // D-Bus, so these run on a worker).
    CatalogueEntry{"desk_token_get", DeskToken, Async},
    CatalogueEntry{"desk_token_set", DeskToken, Async},
    CatalogueEntry{"desk_token_clear", DeskToken, Async},
};

}  // namespace

std::span<const CatalogueEntry> command_catalogue() { return kCatalogue; }

std::optional<CatalogueEntry> find_in_catalogue(std::string_view name) {
  for (const CatalogueEntry& entry : kCatalogue) {
    if (entry.name == name) return entry;
  }
  return std::nullopt;
}

}  // namespace korrin::shell
