/*
 * Makes up a complete game record as JSON from a hash of the player's name and the mode. Numbers,
 * battles and the player id are derived from that one hash, so no stored state is read and a
 * repeated query gets the same values. The times come from now_ms, and the avatar's address is
 * built on pic_base. The heroes of the battles are drawn from operators() by index, which ties
 * that list's length to the ranges used here.
 */
#include "records.h"

#include <functional>

#include "clock.h"

namespace korrin::server {

// Built on the first call and kept for the program's life, so callers may hold the reference.
// game_record picks indices 0 to 5, so the list must keep at least six entries, and a seventh is
// not drawn until that range grows.
const std::vector<std::pair<std::string, std::string>>& operators() {
  static const std::vector<std::pair<std::string, std::string>> list = {
      {"红狼", "/heroes/red-wolf.webp"},  {"威龙", "/heroes/wei-long.webp"},
      {"蜂医", "/heroes/bee-medic.webp"}, {"牧羊人", "/heroes/shepherd.webp"},
      {"露娜", "/heroes/luna.webp"},      {"骇爪", "/heroes/hack-claw.webp"}};
  return list;
}

nlohmann::json game_record(const std::string& player, std::int64_t mode,
                           const std::string& pic_base, std::int64_t now_ms) {
  // The "#" keeps name and mode apart: without it, name "a1" with mode 2 and name "a" with mode 12
  // would hash the same text.
  const std::size_t h = std::hash<std::string>{}(player + "#" + std::to_string(mode));
  // Shifts the hash by the salt and reduces it into lo..hi, both ends included. With h = 1000,
  // pick(3, 20, 95) takes 1000 >> 3 = 125, then 125 % 76 = 49, and returns 69. Equal salts with
  // equal ranges give equal values, so a new field wants its own salt.
  const auto pick = [h](int salt, int lo, int hi) {
    return lo + static_cast<int>((h >> (salt % 48)) % static_cast<std::size_t>(hi - lo + 1));
  };
  const auto percent = [&](int salt) { return std::to_string(pick(salt, 20, 95)) + "%"; };
  nlohmann::json radar;
  // The keys of the radar differ by mode, and a mode other than 2 or 3 falls to the last set, as
  // it does for mode_name.
  if (mode == 2) {
    radar = {{"shooting", percent(1)},
             {"survival", percent(2)},
             {"cooperation", percent(3)},
             {"objective", percent(4)},
             {"vehicle", percent(5)}};
  } else if (mode == 3) {
    radar = {{"round_kills", "0." + std::to_string(pick(1, 3, 9))},
             {"avg_first_kills", "0." + std::to_string(pick(2, 1, 6))},
             {"round_damage", percent(3)},
             {"multi_kill_rate", percent(4)},
             {"contribution_rate", percent(5)}};
  } else {
    radar = {{"combat", percent(1)},
             {"survival", percent(2)},
             {"cooperation", percent(3)},
             {"search", percent(4)},
             {"wealth", percent(5)}};
  }
  const int rank_base = mode == 1 ? 1000 : 0;
  nlohmann::json battles = nlohmann::json::array();
  // The index below runs from 0 to 4, so a change in the number of maps needs a change of that
  // range too.
  static const char* kMaps[] = {"零号大坝", "长弓溪谷", "巴克什", "航天基地", "潮汐监狱"};
  // The battles run from newest to oldest, one hour apart, the first an hour before now_ms. Adding
  // i to each salt shifts the hash differently for each battle.
  for (int i = 0; i < 6; ++i) {
    const auto& op = operators()[static_cast<std::size_t>(pick(i + 7, 0, 5))];
    // Deaths are left empty for i = 0 and 3. The rating is cut to three characters: 73 / 10.0
    // prints as "7.300000" and becomes "7.3". The upper end of 99 keeps one digit before the
    // point.
    battles.push_back(
        {{"hero", op.first},
         {"evacuated", pick(i + 11, 0, 1) == 1},
         {"won", pick(i + 13, 0, 1) == 1},
         {"map_name", kMaps[pick(i + 17, 0, 4)]},
         {"difficulty", i % 2 ? "机密" : "常规"},
         {"mode_name", mode == 2   ? "全面战场"
                       : mode == 3 ? "黑潮爆破"
                                   : "烽火地带"},
         {"time", iso_time(now_ms - (i + 1) * 3'600'000LL)},
         {"kills", pick(i + 19, 0, 12)},
         {"deaths", i % 3 ? std::to_string(pick(i + 23, 0, 5)) : ""},
         {"earnings", std::to_string(pick(i + 29, 10, 900)) + "K"},
         {"score", pick(i + 31, 800, 6000)},
         {"kda", std::to_string(pick(i + 37, 1, 9)) + "/" + std::to_string(pick(i + 41, 0, 6))},
         {"rating", std::to_string(pick(i + 43, 50, 99) / 10.0).substr(0, 3)}});
  }
  // An object with one ratio per difficulty in mode 1, a plain string in the others, so a reader
  // of kd_ratio must handle both shapes.
  nlohmann::json kd =
      mode == 1 ? nlohmann::json{{"normal", "1.8"}, {"classified", "1.2"}, {"top_secret", "0.9"}}
                : nlohmann::json("1." + std::to_string(pick(8, 0, 9)));
  return {
      {"metadata",
       {{"player_name", player},
        {"player_level", pick(6, 10, 60)},
        {"player_id", std::to_string(h % 1000000000)},
        {"player_avatar", pic_base + "/avatars/player.webp"},
        {"mode_name", mode == 2   ? "全面战场"
                      : mode == 3 ? "黑潮爆破"
                                  : "烽火地带"},
        {"updated_at", iso_time(now_ms)}}},
      {"economy",
       {{"liquid_assets",
         std::to_string(pick(9, 1, 900)) + "." + std::to_string(pick(10, 0, 9)) + "M"},
        {"fixed_assets", std::to_string(pick(11, 100, 999)) + "K"},
        {"profit_loss_ratio", "1." + std::to_string(pick(12, 0, 99))},
        {"total_extracted_value", std::to_string(pick(13, 1, 99)) + "M"},
        {"total_mission_rewards", std::to_string(pick(14, 1, 9000)) + "K"},
        {"mandelbricks_decoded", pick(15, 0, 40)}}},
      {"season_data",
       {{"rank_score", rank_base + pick(16, 0, 5000)},
        {"total_matches", pick(17, 10, 900)},
        {"playtime_hours", pick(18, 5, 400)},
        {"evacuation_rate", percent(19)},
        {"score_per_minute", pick(20, 100, 900)},
        {"win_rate", percent(21)},
        {"capture_points", pick(22, 0, 600)},
        {"rescues", pick(23, 0, 300)},
        {"overall_win_rate", percent(24)},
        {"mvp_matches", pick(25, 0, 90)},
        {"mvp_likes", pick(26, 0, 900)},
        {"avg_score", pick(27, 500, 3000)}}},
      {"ability_radar", radar},
      {"combat",
       {{"kd_ratio", kd},
        {"heroes_defeated", pick(28, 10, 4000)},
        {"accuracy", percent(29)},
        {"precision_kill_rate", percent(30)},
        {"kills_per_minute", "0." + std::to_string(pick(31, 1, 99))}}},
      {"cooperation",
       {{"teammate_value_extracted", std::to_string(pick(32, 1, 900)) + "K"},
        {"teammates_rescued", pick(33, 0, 300)},
        {"teammates_revived", pick(34, 0, 300)}}},
      {"vehicle",
       {{"drive_time", std::to_string(pick(35, 0, 90)) + "小时"},
        {"kills", pick(36, 0, 500)},
        {"damage", pick(37, 0, 90000)},
        {"destroyed", pick(38, 0, 200)}}},
      {"bomb",
       {{"planted", pick(39, 0, 300)},
        {"defused", pick(40, 0, 300)},
        {"guard_kills", pick(41, 0, 300)},
        {"deny_plant_kills", pick(42, 0, 300)}}},
      {"recent_battles", battles},
  };
}

}  // namespace korrin::server
