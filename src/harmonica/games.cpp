/*
 * Parses the game list from kGamesJson once, on first use, and keeps it for the program's life.
 */
#include "harmonica/games.h"

#include "common/json_number.h"
#include "harmonica/games_data.h"

namespace korrin::harmonica {

const std::vector<GameProfile>& game_profiles() {
  static const std::vector<GameProfile> profiles = [] {
    std::vector<GameProfile> out;
    const Json data = Json::parse(kGamesJson);
    for (const Json& game : data.at("games"))
      out.push_back({game.at("id").get<std::string>(), game.at("frameRate").get<double>()});
    return out;
  }();
  return profiles;
}

// The list must hold at least one game.
double default_frame_rate() { return game_profiles().front().frame_rate; }

}  // namespace korrin::harmonica
