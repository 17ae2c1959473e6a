/*
 * Builds the clients for the online services inside the state registry and registers the commands
 * that use them. The site client comes first because the site commands and the score fetcher both
 * borrow it, and the secret store precedes the desk token store that is constructed from it. One
 * score fetcher serves both the registered score commands and the caller.
 */
#include "app/site_services.h"

#include "common/site_settings.h"
#include "daily_pwd_images/daily_commands.h"
#include "harmonica/current_score.h"
#include "harmonica/score_commands.h"
#include "platform/executable_dir.h"
#include "platform/libsecret/libsecret_store.h"
#include "shell/app_data_dir.h"
#include "shell/asset_scope.h"
#include "site_http/desk_token_commands.h"
#include "site_http/online_scores.h"
#include "site_http/site_commands.h"

namespace korrin::app {

harmonica::OnlineScoreFetcher register_site_services(shell::StateRegistry& state,
                                                     shell::CommandRegistry& commands) {
  const SiteSettings& settings = site_settings();

  auto& site = state.emplace<site::SiteClient>(
      site::SiteClientConfig{settings.site_base, std::chrono::seconds(20), std::chrono::seconds(90),
                             settings.extra_ca_file});
  site::register_site_commands(commands, site);

  auto& secrets = state.emplace<platform::linux_desktop::LibsecretStore>();
  site::register_desk_token_commands(commands, state.emplace<site::DeskTokenStore>(secrets));

  auto& pictures = state.emplace<daily::PictureFetcher>(daily::PictureFetchConfig{
      !settings.release_build, std::chrono::seconds(30), settings.extra_ca_file});
  // The same folder the start-up grants to the pages' local-file scope.
  daily::register_daily_commands(
      commands, pictures, [data_dir = state.get<shell::AppDataDir>().path] {
        // The data folder was copied when the commands were registered, but the choice between the
        // folders is made again on each call.
        return shell::choose_daily_map_dir(platform::executable_dir(), data_dir);
      });

  // Captures a reference to the client held by `state`, so no copy of the fetcher may be called
  // after that client is gone.
  harmonica::OnlineScoreFetcher fetch = [&site](const std::string& song_id,
                                                const std::string& authorization) {
    return site::fetch_online_score(site, song_id, authorization);
  };
  harmonica::register_online_score_commands(commands, state.get<harmonica::CurrentScore>(), fetch);
  return fetch;
}

}  // namespace korrin::app
