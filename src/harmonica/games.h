#pragma once
// What the program knows of the games it plays into, read from games.json: each game's input
// rate. It is data, so a game is added or corrected without touching the code.
#include <string>
#include <vector>

namespace korrin::harmonica {

struct GameProfile {
  std::string id;
  double frame_rate = 0;  // how often the game reads its keys and buttons, per second
};

// The games, the default first.
const std::vector<GameProfile>& game_profiles();

// The frame rate a performance assumes unless the player sets one.
double default_frame_rate();

}  // namespace korrin::harmonica
