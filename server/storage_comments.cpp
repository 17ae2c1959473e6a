/*
 * Stores song comments and their replies and reads them back for one viewer. A top-level comment
 * has no parent_id; a reply carries one and may also name the comment it answers. Queries that
 * return comments share one column list and read_comment, and their $1 is the viewer, who sees
 * their own comments beside the active ones. Deleting checks ownership and removes the whole
 * branch in one transaction.
 */
#include "storage.h"

namespace korrin::server {
namespace {

constexpr const char* kCommentColumns =
    "SELECT c.id, c.song_id, c.user_id, u.ssid, u.nickname, u.avatar_path, c.ip_location, "
    "c.parent_id, c.reply_to_comment_id, c.reply_to_user_id, c.reply_to_nickname, c.content, "
    "c.status, c.created_ms, (SELECT COUNT(*) FROM comments r WHERE r.parent_id = c.id "
    "AND (r.status = 'active' OR r.user_id = $1)) FROM comments c JOIN users u ON u.id = "
    "c.user_id ";

// Everyone sees active comments; authors also see their own ones under review ($1 the viewer).
constexpr const char* kVisible = "(c.status = 'active' OR c.user_id = $1) ";

// The indexes follow the order of kCommentColumns: a column added or moved there must be moved
// here too.
Comment read_comment(Stmt& s) {
  Comment c;
  c.id = s.i64(0);
  c.song_id = s.text(1);
  c.user_id = s.i64(2);
  c.user_ssid = s.text(3);
  c.user_nickname = s.text(4);
  c.user_avatar = s.text(5);
  c.ip_location = s.text(6);
  c.parent_id = s.opt_i64(7);
  c.reply_to_comment_id = s.opt_i64(8);
  c.reply_to_user_id = s.text(9);
  c.reply_to_nickname = s.text(10);
  c.content = s.text(11);
  c.status = s.text(12);
  c.created_ms = s.i64(13);
  c.reply_count = s.i64(14);
  return c;
}

}  // namespace

std::int64_t CommentStore::add_comment(const NewComment& c) {
  auto connection = db_.lease();
  Stmt s(*connection,
         "INSERT INTO comments (song_id, user_id, parent_id, reply_to_comment_id, "
         "reply_to_user_id, reply_to_nickname, content, status, ip_location, created_ms) "
         "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10) RETURNING id");
  s.bind(1, c.song_id)
      .bind(2, c.user_id)
      .bind(3, c.parent_id)
      .bind(4, c.reply_to_comment_id)
      .bind(5, c.reply_to_user_id)
      .bind(6, c.reply_to_nickname)
      .bind(7, c.content)
      .bind(8, c.status)
      .bind(9, c.ip_location)
      .bind(10, c.created_ms)
      .step();
  return s.i64(0);
}

// With a parent_id this lists that comment's replies, oldest first, and song_id plays no part;
// without one it lists the song's top-level comments, newest first. Pages count from 1: page 3
// with a limit of 20 skips 40 rows. The id settles ties within one millisecond.
CommentPage CommentStore::comments(const std::string& song_id,
                                   std::optional<std::int64_t> parent_id, std::int64_t viewer_id,
                                   std::int64_t page, std::int64_t limit) {
  auto c = db_.lease();
  CommentPage out;
  if (parent_id) {
    Stmt list(*c, std::string(kCommentColumns) + "WHERE c.parent_id = $2 AND " + kVisible +
                      "ORDER BY c.created_ms, c.id LIMIT $3 OFFSET $4");
    list.bind(1, viewer_id).bind(2, *parent_id).bind(3, limit).bind(4, (page - 1) * limit);
    while (list.step()) out.list.push_back(read_comment(list));
    Stmt count(
        *c, std::string("SELECT COUNT(*) FROM comments c WHERE c.parent_id = $2 AND ") + kVisible);
    count.bind(1, viewer_id).bind(2, *parent_id).step();
    out.total = count.i64(0);
    return out;
  }
  Stmt list(*c, std::string(kCommentColumns) + "WHERE c.song_id = $2 AND c.parent_id IS NULL AND " +
                    kVisible + "ORDER BY c.created_ms DESC, c.id DESC LIMIT $3 OFFSET $4");
  list.bind(1, viewer_id).bind(2, song_id).bind(3, limit).bind(4, (page - 1) * limit);
  while (list.step()) out.list.push_back(read_comment(list));
  // Prepared once and run for each comment on the page. A comment with 7 visible replies carries
  // the oldest 3 here, while its reply_count says 7.
  Stmt replies(*c, std::string(kCommentColumns) + "WHERE c.parent_id = $2 AND " + kVisible +
                       "ORDER BY c.created_ms, c.id LIMIT 3");
  for (auto& comment : out.list) {
    replies.bind(1, viewer_id).bind(2, comment.id);
    while (replies.step()) comment.replies.push_back(read_comment(replies));
    // The finished statement is reset before it is bound to the next comment.
    replies.reset();
  }
  Stmt count(*c, std::string("SELECT COUNT(*) FROM comments c WHERE c.song_id = $2 AND "
                             "c.parent_id IS NULL AND ") +
                     kVisible);
  count.bind(1, viewer_id).bind(2, song_id).step();
  out.total = count.i64(0);
  return out;
}

std::optional<Comment> CommentStore::comment(std::int64_t id) {
  auto c = db_.lease();
  Stmt s(*c, std::string(kCommentColumns) + "WHERE c.id = $2");
  // There is no status condition here, so comments under review are found too; viewer 0 merely
  // enters the reply count.
  s.bind(1, std::int64_t{0}).bind(2, id);
  if (!s.step()) return std::nullopt;
  return read_comment(s);
}

// UNION drops ids already found, so the recursion ends even if a row is reached both ways. If 6
// and 7 have parent 5 and 7 answers 6, deleting 6 removes 6 and 7 and keeps 5.
DeleteOutcome CommentStore::delete_comment(std::int64_t id, std::int64_t user_id) {
  auto c = db_.lease();
  Transaction tx(*c);
  Stmt owner(*c, "SELECT user_id FROM comments WHERE id = $1");
  if (!owner.bind(1, id).step()) return DeleteOutcome::NotFound;
  if (owner.i64(0) != user_id) return DeleteOutcome::Foreign;
  // The comment, its replies, and every reply written to one of those, however deep.
  Stmt(*c,
       "WITH RECURSIVE doomed(id) AS (SELECT CAST($1 AS BIGINT) UNION SELECT c.id FROM comments c "
       "JOIN doomed d ON c.parent_id = d.id OR c.reply_to_comment_id = d.id) "
       "DELETE FROM comments WHERE id IN (SELECT id FROM doomed)")
      .bind(1, id)
      .run();
  tx.commit();
  return DeleteOutcome::Deleted;
}

}  // namespace korrin::server
