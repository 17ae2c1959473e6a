#pragma once
// The game record a finished record query answers with; the same name and mode always give the
// same record.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace korrin::server {

// game_data for `mode` (1, 2 or 3); pictures are addresses under `pic_base`.
nlohmann::json game_record(const std::string& player, std::int64_t mode,
                           const std::string& pic_base, std::int64_t now_ms);

// The operators of the recent battles, with their picture paths on the picture host.
const std::vector<std::pair<std::string, std::string>>& operators();

}  // namespace korrin::server
