/*
 * Stores songs with their MIDI data and serves the public list, an owner's list and single songs.
 * Queries that return songs share one column list and read_song; the comment count and the
 * viewer's like and favorite flags are computed on each read. A song is in the public list while
 * its review status is approved and its song status published. set_review sets the former
 * directly, and review_due_uploads approves pending songs whose time has come. Covers live in the
 * assets table, so replacing one changes both tables in a single transaction.
 */
#include "storage.h"

namespace korrin::server {
namespace {

// $1 is the viewer, for "liked" and "favorited".
constexpr const char* kSongColumns =
    "SELECT s.id, s.owner_id, s.title, s.description, s.tags, s.version, s.difficulty, "
    "s.duration_ms, s.bpm, s.created_ms, s.published_ms, s.author_name, s.author_avatar, "
    "s.cover_path, s.category_codes, s.review_status, s.song_status, s.official, s.use_count, "
    "s.like_count, s.favorite_count, "
    "(SELECT COUNT(*) FROM comments c WHERE c.song_id = s.id AND c.status = 'active'), "
    "EXISTS (SELECT 1 FROM likes l WHERE l.song_id = s.id AND l.user_id = $1), "
    "EXISTS (SELECT 1 FROM favorites f WHERE f.song_id = s.id AND f.user_id = $1), "
    "s.review_due_ms FROM songs s ";

Song read_song(Stmt& s) {
  Song g;
  g.id = s.text(0);
  g.owner_id = s.opt_i64(1);
  g.title = s.text(2);
  g.description = s.text(3);
  g.tags_json = s.text(4);
  g.version = s.text(5);
  g.difficulty = s.text(6);
  g.duration_ms = s.i64(7);
  g.bpm = s.real(8);
  g.created_ms = s.i64(9);
  g.published_ms = s.opt_i64(10);
  g.author_name = s.text(11);
  g.author_avatar = s.text(12);
  g.cover_path = s.text(13);
  g.category_codes_json = s.text(14);
  g.review_status = s.text(15);
  g.song_status = s.text(16);
  g.official = s.flag(17);
  g.use_count = s.i64(18);
  g.like_count = s.i64(19);
  g.favorite_count = s.i64(20);
  g.comment_count = s.i64(21);
  g.liked = s.flag(22);
  g.favorited = s.flag(23);
  g.review_due_ms = s.opt_i64(24);
  return g;
}

// The public list: visible songs matching $2 favourites-only, $3 official-only, $4 text pattern
// (or NULL, matched without regard to case), $5 ",difficulty,..." list (or empty).
std::string song_filter(Dialect dialect) {
  // $5 is wrapped in commas so that whole values match: ",10,12," contains ",10," but not ",1,".
  // The CAST gives PostgreSQL a type for a NULL $4. A pattern in $4 has to use the backslash as
  // its escape character. instr and strpos do the same search under each database's own name.
  return std::string(
             "WHERE s.review_status = 'approved' AND s.song_status = 'published' "
             "AND ($2 = 0 OR EXISTS (SELECT 1 FROM favorites f2 WHERE f2.song_id = s.id "
             "AND f2.user_id = $1)) "
             "AND ($3 = 0 OR s.official = 1) "
             "AND (CAST($4 AS TEXT) IS NULL OR lower(s.title) LIKE lower($4) ESCAPE '\\' "
             "OR lower(s.author_name) LIKE lower($4) ESCAPE '\\' "
             "OR lower(s.tags) LIKE lower($4) ESCAPE '\\') AND ($5 = '' OR ") +
         (dialect == Dialect::Sqlite ? "instr($5, ',' || s.difficulty || ',') > 0) "
                                     : "strpos($5, ',' || s.difficulty || ',') > 0) ");
}

}  // namespace

// The MIDI bytes sit in the song's row, but kSongColumns leaves them out, so lists don't load
// them; song_midi does. comment_count, liked and favorited are not stored, since reads compute
// them.
void SongStore::add_song(const Song& g, const Blob& midi) {
  auto c = db_.lease();
  Stmt(*c,
       "INSERT INTO songs (id, owner_id, title, description, tags, version, difficulty, "
       "duration_ms, bpm, created_ms, published_ms, author_name, author_avatar, cover_path, "
       "category_codes, review_status, song_status, official, use_count, like_count, "
       "favorite_count, review_due_ms, midi) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, "
       "$11, $12, $13, $14, $15, $16, $17, $18, $19, $20, $21, $22, $23)")
      .bind(1, g.id)
      .bind(2, g.owner_id)
      .bind(3, g.title)
      .bind(4, g.description)
      .bind(5, g.tags_json)
      .bind(6, g.version)
      .bind(7, g.difficulty)
      .bind(8, g.duration_ms)
      .bind(9, g.bpm)
      .bind(10, g.created_ms)
      .bind(11, g.published_ms)
      .bind(12, g.author_name)
      .bind(13, g.author_avatar)
      .bind(14, g.cover_path)
      .bind(15, g.category_codes_json)
      .bind(16, g.review_status)
      .bind(17, g.song_status)
      .bind(18, g.official)
      .bind(19, g.use_count)
      .bind(20, g.like_count)
      .bind(21, g.favorite_count)
      .bind(22, g.review_due_ms)
      .bind(23, midi)
      .run();
}

SongPage SongStore::songs(const SongQuery& q) {
  // PostgreSQL would put NULL first in a descending sort; NULLS LAST keeps songs without a date at
  // the end. The id gives equal songs a fixed order across pages. q.sort is compared and not put
  // into the SQL; an unknown value leaves this default.
  std::string order = "s.published_ms DESC NULLS LAST, s.id";
  // 10 likes, 4 favorites and 5 plays score 20 + 12 + 5 = 37.
  if (q.sort == "hot") order = "(s.like_count * 2 + s.favorite_count * 3 + s.use_count) DESC, s.id";
  if (q.sort == "plays") order = "s.use_count DESC, s.id";
  std::string difficulties;
  // easy and hard become ",easy,hard,"; no difficulties leave the string empty, which switches
  // that condition off.
  for (const auto& d : q.difficulties) difficulties += "," + d;
  if (!difficulties.empty()) difficulties += ",";
  const std::optional<std::string> text =
      q.text.empty() ? std::nullopt : std::optional(contains_pattern(q.text));

  auto c = db_.lease();
  const std::string filter = song_filter(c->dialect());
  SongPage page;
  Stmt list(*c, kSongColumns + filter + "ORDER BY " + order + " LIMIT $6 OFFSET $7");
  list.bind(1, q.viewer_id)
      .bind(2, q.favorites)
      .bind(3, q.official)
      .bind(4, text)
      .bind(5, difficulties)
      .bind(6, q.limit)
      .bind(7, (q.page - 1) * q.limit);
  while (list.step()) page.items.push_back(read_song(list));
  // The count uses the same filter and values as the list, without limit and offset; a new filter
  // parameter has to be bound in both.
  Stmt count(*c, "SELECT COUNT(*) FROM songs s " + filter);
  count.bind(1, q.viewer_id)
      .bind(2, q.favorites)
      .bind(3, q.official)
      .bind(4, text)
      .bind(5, difficulties);
  count.step();
  page.total = count.i64(0);
  return page;
}

SongPage SongStore::songs_of_owner(std::int64_t owner_id, std::int64_t page, std::int64_t limit) {
  auto c = db_.lease();
  SongPage out;
  // $1 is both viewer and owner here, so liked and favorited speak of the owner. There is no
  // status condition: songs still under review are listed too.
  Stmt list(*c, std::string(kSongColumns) +
                    "WHERE s.owner_id = $1 ORDER BY s.created_ms DESC, s.id LIMIT $2 OFFSET $3");
  list.bind(1, owner_id).bind(2, limit).bind(3, (page - 1) * limit);
  while (list.step()) out.items.push_back(read_song(list));
  Stmt count(*c, "SELECT COUNT(*) FROM songs WHERE owner_id = $1");
  count.bind(1, owner_id).step();
  out.total = count.i64(0);
  return out;
}

std::optional<Song> SongStore::song(const std::string& id, std::int64_t viewer_id) {
  auto c = db_.lease();
  // No status condition here either, so a caller that wants public songs must look at
  // review_status and song_status itself.
  Stmt s(*c, std::string(kSongColumns) + "WHERE s.id = $2");
  s.bind(1, viewer_id).bind(2, id);
  if (!s.step()) return std::nullopt;
  return read_song(s);
}

std::optional<Blob> SongStore::song_midi(const std::string& id) {
  auto c = db_.lease();
  Stmt s(*c, "SELECT midi FROM songs WHERE id = $1");
  s.bind(1, id);
  if (!s.step()) return std::nullopt;
  return s.blob(0);
}

std::optional<std::int64_t> SongStore::count_play(const std::string& id) {
  auto c = db_.lease();
  // Adding inside the UPDATE lets simultaneous plays each count; reading the number first and
  // writing it back could lose one.
  Stmt s(*c, "UPDATE songs SET use_count = use_count + 1 WHERE id = $1 RETURNING use_count");
  if (!s.bind(1, id).step()) return std::nullopt;
  return s.i64(0);
}

bool SongStore::replace_cover(const std::string& id, const std::string& cover_path,
                              const Asset& cover) {
  auto c = db_.lease();
  Transaction tx(*c);
  // On PostgreSQL, FOR UPDATE makes two replacements of one song's cover take turns, so the second
  // sees the first one's path as the old one and can clean it up.
  Stmt old(*c, Sql{"SELECT cover_path FROM songs WHERE id = $1",
                   "SELECT cover_path FROM songs WHERE id = $1 FOR UPDATE"});
  if (!old.bind(1, id).step()) return false;
  const std::string old_path = old.text(0);
  Stmt(*c,
       "INSERT INTO assets (origin, path, content_type, data) VALUES ('pic', $1, $2, $3) "
       "ON CONFLICT (origin, path) DO UPDATE SET content_type = excluded.content_type, "
       "data = excluded.data")
      .bind(1, cover_path)
      .bind(2, cover.content_type)
      .bind(3, cover.data)
      .run();
  // This must come before the delete: while this song still names old_path, NOT EXISTS would keep
  // the asset. Another song using the same cover also keeps it.
  Stmt(*c, "UPDATE songs SET cover_path = $2 WHERE id = $1").bind(1, id).bind(2, cover_path).run();
  if (old_path != cover_path) {
    Stmt(*c,
         "DELETE FROM assets WHERE origin = 'pic' AND path = $1 "
         "AND NOT EXISTS (SELECT 1 FROM songs WHERE cover_path = $1)")
        .bind(1, old_path)
        .run();
  }
  tx.commit();
  return true;
}

bool SongStore::set_review(const std::string& id, const std::string& review_status,
                           std::int64_t now_ms) {
  auto c = db_.lease();
  // The first publication time stays: approved again at 5000, a song published at 1000 keeps 1000,
  // while one without a time gets 5000. Clearing review_due_ms takes the song out of reach of
  // review_due_uploads.
  Stmt s(*c,
         "UPDATE songs SET review_status = $2, review_due_ms = NULL, "
         "published_ms = CASE WHEN $2 = 'approved' THEN coalesce(published_ms, $3) "
         "ELSE published_ms END WHERE id = $1");
  s.bind(1, id).bind(2, review_status).bind(3, now_ms).run();
  return s.changes() == 1;
}

int SongStore::review_due_uploads(std::int64_t now_ms) {
  auto c = db_.lease();
  // A pending song without a due time is left for set_review. Changed rows are no longer pending,
  // so a second run passes over them.
  Stmt s(*c,
         "UPDATE songs SET review_status = 'approved', published_ms = $1, review_due_ms = NULL "
         "WHERE review_status = 'pending' AND review_due_ms IS NOT NULL AND review_due_ms <= $1");
  s.bind(1, now_ms).run();
  return static_cast<int>(s.changes());
}

}  // namespace korrin::server
