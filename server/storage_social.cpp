#include "storage.h"

namespace korrin::server {

std::optional<std::pair<bool, std::int64_t>> SocialStore::toggle_like(const std::string& id,
                                                                      std::int64_t user) {
  return toggle(id, user, true);
}

std::optional<std::pair<bool, std::int64_t>> SocialStore::toggle_favorite(const std::string& id,
                                                                          std::int64_t user) {
  return toggle(id, user, false);
}

// Toggles the (song, user) row of likes or favorites and its counter column. The counter moves by
// the rows the insert or delete really changed, so two toggles at once (on two servers) can
// neither count one like twice nor fail on the key.
std::optional<std::pair<bool, std::int64_t>> SocialStore::toggle(const std::string& id,
                                                                 std::int64_t user, bool like) {
  auto c = db_.lease();
  Transaction tx(*c);
  Stmt exists(*c, "SELECT 1 FROM songs WHERE id = $1");
  if (!exists.bind(1, id).step()) return std::nullopt;
  Stmt had(*c, like ? "SELECT 1 FROM likes WHERE song_id = $1 AND user_id = $2"
                    : "SELECT 1 FROM favorites WHERE song_id = $1 AND user_id = $2");
  const bool was = had.bind(1, id).bind(2, user).step();
  std::int64_t delta = 0;
  if (was) {
    Stmt remove(*c, like ? "DELETE FROM likes WHERE song_id = $1 AND user_id = $2"
                         : "DELETE FROM favorites WHERE song_id = $1 AND user_id = $2");
    remove.bind(1, id).bind(2, user).run();
    delta = -remove.changes();
  } else {
    Stmt add(*c, like ? "INSERT INTO likes (song_id, user_id) VALUES ($1, $2) "
                        "ON CONFLICT DO NOTHING"
                      : "INSERT INTO favorites (song_id, user_id) VALUES ($1, $2) "
                        "ON CONFLICT DO NOTHING");
    add.bind(1, id).bind(2, user).run();
    delta = add.changes();
  }
  Stmt count(*c, like ? "UPDATE songs SET like_count = CASE WHEN like_count + $2 < 0 THEN 0 "
                        "ELSE like_count + $2 END WHERE id = $1 RETURNING like_count"
                      : "UPDATE songs SET favorite_count = CASE WHEN favorite_count + $2 < 0 "
                        "THEN 0 ELSE favorite_count + $2 END WHERE id = $1 RETURNING "
                        "favorite_count");
  count.bind(1, id).bind(2, delta).step();
  const std::int64_t n = count.i64(0);
  count.reset();
  tx.commit();
  return std::pair{!was, n};
}

}  // namespace korrin::server
