#pragma once
// The JSON shapes of songs, comments, wishes and users as the pages read them.
#include <nlohmann/json.hpp>

#include "services.h"
#include "storage.h"

namespace korrin::server {

nlohmann::json song_json(const Song& song, const Services& services);
nlohmann::json comment_json(const Comment& comment, const Services& services);
nlohmann::json wish_json(const Wish& wish, std::int64_t viewer_id);
// {nickname, ssid, avatar}
nlohmann::json user_json(const User& user, const Services& services);

}  // namespace korrin::server
