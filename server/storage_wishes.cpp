/*
 * Keeps users' wishes and the "+1" votes given to them. A wish and its first votes are stored in
 * one transaction, and the vote count and the viewer's own vote are computed from wish_plus on
 * each read. plus_wish takes votes for open wishes from users other than the creator. The unread
 * flag belongs to the creator, for whom it can be counted and cleared.
 */
#include "storage.h"

namespace korrin::server {
namespace {

// $1 is the viewer.
constexpr const char* kWishColumns =
    "SELECT w.id, w.title, w.author, w.remark, w.status, w.review_reason, u.nickname, "
    "w.creator_id, w.song_id, (SELECT COUNT(*) FROM wish_plus p WHERE p.wish_id = w.id), "
    "EXISTS (SELECT 1 FROM wish_plus p WHERE p.wish_id = w.id AND p.user_id = $1), w.unread "
    "FROM wishes w JOIN users u ON u.id = w.creator_id ";

// The indexes follow kWishColumns; the two have to change together.
Wish read_wish(Stmt& s) {
  Wish w;
  w.id = s.i64(0);
  w.title = s.text(1);
  w.author = s.text(2);
  w.remark = s.text(3);
  w.status = s.text(4);
  w.review_reason = s.text(5);
  w.creator_nickname = s.text(6);
  w.creator_id = s.i64(7);
  w.song_id = s.text(8);
  w.plus_count = s.i64(9);
  w.plused = s.flag(10);
  w.unread = s.flag(11);
  return w;
}

}  // namespace

std::int64_t WishStore::add_wish(const NewWish& w) {
  auto c = db_.lease();
  Transaction tx(*c);
  std::int64_t id = 0;
  {
    // The block closes this statement, which is stepped once and not to its end, before the vote
    // rows go in and the transaction commits.
    Stmt s(*c,
           "INSERT INTO wishes (title, author, remark, status, review_reason, creator_id, "
           "song_id, unread) VALUES ($1, $2, $3, $4, $5, $6, $7, $8) RETURNING id");
    s.bind(1, w.title)
        .bind(2, w.author)
        .bind(3, w.remark)
        .bind(4, w.status)
        .bind(5, w.review_reason)
        .bind(6, w.creator_id)
        .bind(7, w.song_id)
        .bind(8, w.unread)
        .step();
    id = s.i64(0);
  }
  // plus_by must name each user once: this insert has no ON CONFLICT clause, unlike the one in
  // plus_wish.
  for (const auto user : w.plus_by) {
    Stmt(*c, "INSERT INTO wish_plus (wish_id, user_id) VALUES ($1, $2)")
        .bind(1, id)
        .bind(2, user)
        .run();
  }
  tx.commit();
  return id;
}

std::pair<std::vector<Wish>, std::int64_t> WishStore::wishes(WishList which, std::int64_t viewer_id,
                                                             const std::string& text,
                                                             std::int64_t page,
                                                             std::int64_t limit) {
  // $2 picks the list: 0 open, 1 completed, 2 the viewer's own; $3 is a text pattern or NULL.
  constexpr const char* kFilter =
      "WHERE (($2 = 0 AND w.status = 'open') OR ($2 = 1 AND w.status = 'completed') "
      "OR ($2 = 2 AND w.creator_id = $1)) AND (CAST($3 AS TEXT) IS NULL OR lower(w.title) LIKE "
      "lower($3) "
      "ESCAPE '\\' OR lower(w.author) LIKE lower($3) ESCAPE '\\' "
      "OR lower(w.remark) LIKE lower($3) ESCAPE '\\') ";
  // These codes must agree with $2 in kFilter. The viewer's own list takes wishes of any status;
  // the other two ignore who made them.
  const int list_code = which == WishList::Open ? 0 : which == WishList::Completed ? 1 : 2;
  // Empty text gives NULL, which turns the search off; otherwise a match in title, author or
  // remark is enough.
  const std::optional<std::string> pattern =
      text.empty() ? std::nullopt : std::optional(contains_pattern(text));
  auto c = db_.lease();
  std::vector<Wish> items;
  Stmt list(*c, std::string(kWishColumns) + kFilter + "ORDER BY w.id DESC LIMIT $4 OFFSET $5");
  list.bind(1, viewer_id)
      .bind(2, list_code)
      .bind(3, pattern)
      .bind(4, limit)
      .bind(5, (page - 1) * limit);
  while (list.step()) items.push_back(read_wish(list));
  // kFilter names columns of w alone, so the count needs no join with users.
  Stmt count(*c, std::string("SELECT COUNT(*) FROM wishes w ") + kFilter);
  count.bind(1, viewer_id).bind(2, list_code).bind(3, pattern).step();
  return {std::move(items), count.i64(0)};
}

std::optional<Wish> WishStore::wish(std::int64_t id, std::int64_t viewer_id) {
  auto c = db_.lease();
  Stmt s(*c, std::string(kWishColumns) + "WHERE w.id = $2");
  s.bind(1, viewer_id).bind(2, id);
  if (!s.step()) return std::nullopt;
  return read_wish(s);
}

// The key of wish_plus keeps one "+1" per user and wish, however many servers take it at once.
PlusOutcome WishStore::plus_wish(std::int64_t id, std::int64_t user_id) {
  auto c = db_.lease();
  Transaction tx(*c);
  Stmt w(*c, "SELECT status, creator_id FROM wishes WHERE id = $1");
  if (!w.bind(1, id).step()) return PlusOutcome::NotFound;
  if (w.text(0) != "open") return PlusOutcome::NotOpen;
  if (w.i64(1) == user_id) return PlusOutcome::Own;
  // An existing vote makes the insert change no row, which is how Already is told from Added
  // without a read beforehand.
  Stmt add(*c, "INSERT INTO wish_plus (wish_id, user_id) VALUES ($1, $2) ON CONFLICT DO NOTHING");
  add.bind(1, id).bind(2, user_id).run();
  if (add.changes() == 0) return PlusOutcome::Already;
  tx.commit();
  return PlusOutcome::Added;
}

std::int64_t WishStore::unread_wishes(std::int64_t user_id) {
  auto c = db_.lease();
  Stmt s(*c, "SELECT COUNT(*) FROM wishes WHERE creator_id = $1 AND unread = 1");
  // COUNT yields a row even for a user without wishes, so the result of step() needs no check.
  s.bind(1, user_id).step();
  return s.i64(0);
}

void WishStore::mark_wishes_read(std::int64_t user_id) {
  auto c = db_.lease();
  Stmt(*c, "UPDATE wishes SET unread = 0 WHERE creator_id = $1 AND unread = 1")
      .bind(1, user_id)
      .run();
}

}  // namespace korrin::server
