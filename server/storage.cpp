/*
 * Keeps the server's users, tokens, songs, comments, wishes, record queries and reports in one
 * SQLite database, reached through a single connection. Opening it sets the connection up and
 * brings the schema to the newest version. After that, a Storage method takes mutex_, borrows a
 * prepared statement from Statements through a Stmt, binds values and steps, and the read_
 * functions turn a row into a struct by column position. Methods that write in several steps run
 * in a Transaction, so an early return or an exception undoes all of them.
 */
#include "storage.h"

#include <fcntl.h>
#include <sodium.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>
#include <unordered_map>

namespace korrin::server {
namespace {

// Schema versions, applied in order; PRAGMA user_version records how many have run.
constexpr const char* kMigrations[] = {
    R"sql(
CREATE TABLE meta (key TEXT PRIMARY KEY, value BLOB NOT NULL);
CREATE TABLE documents (name TEXT PRIMARY KEY, json TEXT NOT NULL);
CREATE TABLE assets (origin TEXT NOT NULL, path TEXT NOT NULL, content_type TEXT NOT NULL,
  data BLOB NOT NULL, PRIMARY KEY (origin, path));
CREATE TABLE users (id INTEGER PRIMARY KEY, ssid TEXT NOT NULL UNIQUE, account TEXT NOT NULL UNIQUE,
  nickname TEXT NOT NULL, avatar_path TEXT NOT NULL, password_hash TEXT NOT NULL,
  ip_location TEXT NOT NULL, balance INTEGER NOT NULL DEFAULT 0,
  social_restricted INTEGER NOT NULL DEFAULT 0, record_scope INTEGER NOT NULL DEFAULT 1,
  autoplay_accepted INTEGER NOT NULL DEFAULT 0);
CREATE TABLE tokens (jti TEXT PRIMARY KEY, user_id INTEGER NOT NULL REFERENCES users(id),
  kind TEXT NOT NULL, parent_jti TEXT, expires_ms INTEGER NOT NULL,
  revoked INTEGER NOT NULL DEFAULT 0, renewed INTEGER NOT NULL DEFAULT 0);
CREATE INDEX tokens_by_parent ON tokens(parent_jti);
CREATE TABLE login_states (state TEXT PRIMARY KEY, short_code TEXT NOT NULL UNIQUE,
  expires_ms INTEGER NOT NULL, user_id INTEGER REFERENCES users(id),
  delivered INTEGER NOT NULL DEFAULT 0);
CREATE TABLE songs (id TEXT PRIMARY KEY, owner_id INTEGER REFERENCES users(id), title TEXT NOT NULL,
  description TEXT NOT NULL, tags TEXT NOT NULL, version TEXT NOT NULL, difficulty TEXT NOT NULL,
  duration_ms INTEGER NOT NULL, bpm REAL NOT NULL, created_ms INTEGER NOT NULL,
  published_ms INTEGER, author_name TEXT NOT NULL, author_avatar TEXT NOT NULL,
  cover_path TEXT NOT NULL, category_codes TEXT NOT NULL, review_status TEXT NOT NULL,
  song_status TEXT NOT NULL, official INTEGER NOT NULL, use_count INTEGER NOT NULL,
  like_count INTEGER NOT NULL DEFAULT 0, favorite_count INTEGER NOT NULL DEFAULT 0,
  review_due_ms INTEGER, midi BLOB NOT NULL);
CREATE INDEX songs_by_owner ON songs(owner_id, created_ms);
CREATE INDEX songs_due ON songs(review_status, review_due_ms);
CREATE TABLE likes (user_id INTEGER NOT NULL REFERENCES users(id),
  song_id TEXT NOT NULL REFERENCES songs(id) ON DELETE CASCADE, PRIMARY KEY (song_id, user_id));
CREATE TABLE favorites (user_id INTEGER NOT NULL REFERENCES users(id),
  song_id TEXT NOT NULL REFERENCES songs(id) ON DELETE CASCADE, PRIMARY KEY (song_id, user_id));
CREATE INDEX favorites_by_user ON favorites(user_id);
CREATE TABLE comments (id INTEGER PRIMARY KEY, song_id TEXT NOT NULL REFERENCES songs(id) ON DELETE CASCADE,
  user_id INTEGER NOT NULL REFERENCES users(id),
  parent_id INTEGER REFERENCES comments(id) ON DELETE CASCADE, reply_to_comment_id INTEGER,
  reply_to_user_id TEXT NOT NULL, reply_to_nickname TEXT NOT NULL, content TEXT NOT NULL,
  status TEXT NOT NULL, ip_location TEXT NOT NULL, created_ms INTEGER NOT NULL);
CREATE INDEX comments_by_song ON comments(song_id, parent_id, status);
CREATE INDEX comments_by_reply ON comments(reply_to_comment_id);
CREATE TABLE wishes (id INTEGER PRIMARY KEY, title TEXT NOT NULL, author TEXT NOT NULL,
  remark TEXT NOT NULL, status TEXT NOT NULL, review_reason TEXT NOT NULL,
  creator_id INTEGER NOT NULL REFERENCES users(id), song_id TEXT NOT NULL,
  unread INTEGER NOT NULL DEFAULT 0);
CREATE TABLE wish_plus (wish_id INTEGER NOT NULL REFERENCES wishes(id) ON DELETE CASCADE,
  user_id INTEGER NOT NULL REFERENCES users(id), PRIMARY KEY (wish_id, user_id));
CREATE TABLE record_names (name TEXT PRIMARY KEY, outcome TEXT NOT NULL);
CREATE TABLE record_queries (business_id TEXT PRIMARY KEY, user_id INTEGER NOT NULL REFERENCES users(id),
  username TEXT NOT NULL, mode INTEGER NOT NULL, outcome TEXT NOT NULL, status TEXT NOT NULL,
  polls INTEGER NOT NULL DEFAULT 0, day TEXT NOT NULL, free INTEGER NOT NULL,
  refunded INTEGER NOT NULL DEFAULT 0);
CREATE INDEX record_queries_by_user ON record_queries(user_id, status);
CREATE TABLE query_usage (user_id INTEGER NOT NULL REFERENCES users(id), day TEXT NOT NULL,
  free_used INTEGER NOT NULL, PRIMARY KEY (user_id, day));
CREATE TABLE reports (id INTEGER PRIMARY KEY, user_id INTEGER REFERENCES users(id),
  app_version TEXT NOT NULL, log_count INTEGER NOT NULL, bytes INTEGER NOT NULL,
  received_ms INTEGER NOT NULL);
)sql",
    // Reports keep what was sent, so a developer can read them.
    "ALTER TABLE reports ADD COLUMN body TEXT NOT NULL DEFAULT '';",
    // What anonymous clients may write is counted per client and expires; renewed desk tokens
    // name the token they replace in parent_jti.
    R"sql(
ALTER TABLE login_states ADD COLUMN client TEXT NOT NULL DEFAULT '';
ALTER TABLE login_states ADD COLUMN code TEXT NOT NULL DEFAULT '';
CREATE INDEX login_states_by_client ON login_states(client, expires_ms);
CREATE INDEX login_states_by_expiry ON login_states(expires_ms);
ALTER TABLE reports ADD COLUMN client TEXT NOT NULL DEFAULT '';
CREATE INDEX reports_by_client ON reports(client, received_ms);
CREATE INDEX reports_by_time ON reports(received_ms);
CREATE TABLE login_failures (key TEXT NOT NULL, at_ms INTEGER NOT NULL);
CREATE INDEX login_failures_by_key ON login_failures(key, at_ms);
CREATE INDEX login_failures_by_time ON login_failures(at_ms);
)sql",
};

// sqlite3_errmsg describes the latest failure on the connection, so this has to be called before
// anything else runs on it.
[[noreturn]] void fail(sqlite3* db, const char* what) {
  throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

// Makes the database file for its owner only before SQLite opens it (SQLite gives its journal
// files the database's mode), and narrows the files an earlier version left readable to all.
void restrict_to_owner(const std::string& path) {
  // For these two names SQLite keeps no lasting file, while open() would create one literally
  // called ":memory:".
  if (path.empty() || path == ":memory:") return;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // The mode passed to open() counts only when the file is created; the fchmod below also covers
  // one that already existed.
  if (fd < 0) return;  // SQLite's own open says why
  ::fchmod(fd, 0600);
  ::close(fd);
  // Files that do not exist make chmod fail, which is ignored.
  for (const char* suffix : {"-wal", "-shm", "-journal"}) ::chmod((path + suffix).c_str(), 0600);
}

}  // namespace

// Prepared statements, kept for the connection's life and reused: preparing is a good part of
// what a short query costs. A statement is taken out while in use, so a nested use of the same
// text prepares a second one.
class Statements {
 public:
  explicit Statements(sqlite3* db) : db_(db) {}
  // Finalizes only the idle statements, so every Stmt must have ended before this runs, and this
  // must run before the connection closes.
  ~Statements() {
    for (auto& [sql, stmt] : idle_) sqlite3_finalize(stmt);
  }
  Statements(const Statements&) = delete;
  Statements& operator=(const Statements&) = delete;

  sqlite3* db() const { return db_; }

  // The statement leaves idle_ and belongs to the caller until give_back(). Text that does not
  // compile throws and leaves the store unchanged.
  sqlite3_stmt* take(const std::string& sql) {
    if (const auto it = idle_.find(sql); it != idle_.end()) {
      sqlite3_stmt* stmt = it->second;
      idle_.erase(it);
      return stmt;
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) !=
        SQLITE_OK) {
      fail(db_, "prepare");
    }
    return stmt;
  }

  // Clears the bindings too, because a reset alone keeps them: the next user would inherit old
  // values for parameters it did not bind, and large blobs would stay in memory.
  void give_back(const std::string& sql, sqlite3_stmt* stmt) {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    // When a nested use has already returned a statement with this text, emplace refuses the
    // second one, and it is finalized here instead of leaking.
    if (!idle_.emplace(sql, stmt).second) sqlite3_finalize(stmt);
  }

 private:
  sqlite3* db_;
  // Owns its statements through raw pointers, at most one for each text; those in use are not
  // listed.
  std::unordered_map<std::string, sqlite3_stmt*> idle_;
};

namespace {

// One prepared statement: bind by position (from 1), step, read columns (from 0).
class Stmt {
 public:
  // Borrows the statement for the lifetime of this object. Members are initialized in the order
  // they are declared, so sql_ must stay declared before stmt_, which is looked up by it.
  Stmt(Statements& statements, std::string sql)
      : statements_(statements),
        db_(statements.db()),
        sql_(std::move(sql)),
        stmt_(statements.take(sql_)) {}
  // Runs on exceptions as well, so a failed step still returns its statement reset and ready for
  // use.
  ~Stmt() { statements_.give_back(sql_, stmt_); }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;

  Stmt& bind(int i, std::int64_t v) {
    sqlite3_bind_int64(stmt_, i, v);
    return *this;
  }
  // Without this overload an int would convert equally well to int64, bool and double, and the
  // call would not compile.
  Stmt& bind(int i, int v) { return bind(i, std::int64_t{v}); }
  Stmt& bind(int i, bool v) { return bind(i, std::int64_t{v ? 1 : 0}); }
  Stmt& bind(int i, double v) {
    sqlite3_bind_double(stmt_, i, v);
    return *this;
  }
  Stmt& bind(int i, const std::string& v) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so the caller's string may be a
    // temporary that is gone before step().
    sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  // Without this overload a string literal would convert to bool, which C++ prefers over building
  // a std::string, and 1 would be bound.
  Stmt& bind(int i, const char* v) { return bind(i, std::string(v)); }
  Stmt& bind(int i, const Blob& v) {
    sqlite3_bind_blob(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  // Forwards a present value to the overload for its type and binds NULL otherwise, so optional
  // fields map straight to nullable columns.
  template <class T>
  Stmt& bind(int i, const std::optional<T>& v) {
    if (v) return bind(i, *v);
    sqlite3_bind_null(stmt_, i);
    return *this;
  }

  // True while a row is available.
  bool step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    // Anything but a row or the end throws, including a broken constraint or a lock that stayed
    // busy past the timeout.
    if (rc != SQLITE_DONE) fail(db_, "step");
    return false;
  }
  void run() { step(); }
  // Keeps the bindings. A statement that has been stepped must be reset before it is bound again,
  // because SQLite refuses to bind to a running one.
  void reset() { sqlite3_reset(stmt_); }

  std::int64_t i64(int c) { return sqlite3_column_int64(stmt_, c); }
  bool flag(int c) { return i64(c) != 0; }
  double real(int c) { return sqlite3_column_double(stmt_, c); }
  bool null(int c) { return sqlite3_column_type(stmt_, c) == SQLITE_NULL; }
  // SQLite reads NULL as 0 through i64(), so the null test is what tells a missing value from a
  // stored zero.
  std::optional<std::int64_t> opt_i64(int c) {
    return null(c) ? std::nullopt : std::optional<std::int64_t>(i64(c));
  }
  std::string text(int c) {
    const auto* p = sqlite3_column_text(stmt_, c);
    // The length is asked for after the text, since reading the text may convert the value and
    // change its size. Using the length keeps embedded zero bytes; NULL becomes an empty string.
    return p ? std::string(reinterpret_cast<const char*>(p),
                           static_cast<std::size_t>(sqlite3_column_bytes(stmt_, c)))
             : std::string();
  }
  Blob blob(int c) {
    const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, c));
    return p ? Blob(p, p + sqlite3_column_bytes(stmt_, c)) : Blob();
  }

 private:
  Statements& statements_;
  sqlite3* db_;
  std::string sql_;
  sqlite3_stmt* stmt_ = nullptr;
};

// Runs every statement in the text, as the migration scripts need; a Stmt compiles only the first
// one.
void exec(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail(db, "exec");
}

// Commits at the end of the scope unless an exception leaves it first.
class Transaction {
 public:
  // IMMEDIATE takes the write lock at the start, not at the first write. What the transaction
  // reads therefore stays true until it writes, even with another process on the same file.
  explicit Transaction(sqlite3* db) : db_(db) { exec(db, "BEGIN IMMEDIATE"); }
  ~Transaction() {
    // Calls SQLite directly and ignores the result, because exec() throws and a destructor that
    // runs during an exception must not.
    if (!done_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void commit() {
    exec(db_, "COMMIT");
    // Set only after COMMIT succeeded, so a failed commit is still rolled back by the destructor.
    done_ = true;
  }

 private:
  sqlite3* db_;
  bool done_ = false;
};

// A LIKE pattern that finds `text` anywhere, with the pattern characters escaped by "\".
std::string contains_pattern(const std::string& text) {
  // For the text 50%_a the result is %50\%\_a%, which finds the percent sign and the underscore
  // literally. The LIKE that uses it must say ESCAPE '\', as the filters here do.
  std::string out = "%";
  for (char c : text) {
    if (c == '%' || c == '_' || c == '\\') out += '\\';
    out += c;
  }
  return out + "%";
}

// These words are stored in tokens.kind, read back by token() and compared in the SQL of
// revoke_token(), so changing one would cut off the rows already written.
const char* kind_name(TokenKind kind) { return kind == TokenKind::Desk ? "desk" : "site"; }

// read_user() reads these columns by number, so the two must change together. The text ends in a
// space so that a WHERE can follow directly.
constexpr const char* kUserColumns =
    "SELECT id, ssid, account, nickname, avatar_path, password_hash, ip_location, balance, "
    "social_restricted, record_scope, autoplay_accepted FROM users ";

// Expects s to stand on a row selected with kUserColumns.
User read_user(Stmt& s) {
  User u;
  u.id = s.i64(0);
  u.ssid = s.text(1);
  u.account = s.text(2);
  u.nickname = s.text(3);
  u.avatar_path = s.text(4);
  u.password_hash = s.text(5);
  u.ip_location = s.text(6);
  u.balance = s.i64(7);
  u.social_restricted = s.flag(8);
  u.record_scope = s.flag(9);
  u.autoplay_accepted = s.flag(10);
  return u;
}

// ?1 is the viewer, for "liked" and "favorited".
constexpr const char* kSongColumns =
    "SELECT s.id, s.owner_id, s.title, s.description, s.tags, s.version, s.difficulty, "
    "s.duration_ms, s.bpm, s.created_ms, s.published_ms, s.author_name, s.author_avatar, "
    "s.cover_path, s.category_codes, s.review_status, s.song_status, s.official, s.use_count, "
    "s.like_count, s.favorite_count, "
    "(SELECT COUNT(*) FROM comments c WHERE c.song_id = s.id AND c.status = 'active'), "
    "EXISTS (SELECT 1 FROM likes l WHERE l.song_id = s.id AND l.user_id = ?1), "
    "EXISTS (SELECT 1 FROM favorites f WHERE f.song_id = s.id AND f.user_id = ?1), "
    "s.review_due_ms FROM songs s ";

// Expects a row selected with kSongColumns, in that order. Columns 21 to 23 are not stored in
// songs but computed for each row: the number of active comments, replies included, and whether
// the viewer bound as ?1 liked or favorited the song.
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

// The public list: visible songs matching ?2 favourites-only, ?3 official-only, ?4 text pattern
// (or NULL), ?5 ",difficulty,..." list (or empty).
constexpr const char* kSongFilter =
    "WHERE s.review_status = 'approved' AND s.song_status = 'published' "
    "AND (?2 = 0 OR EXISTS (SELECT 1 FROM favorites f2 WHERE f2.song_id = s.id AND f2.user_id = "
    "?1)) "
    "AND (?3 = 0 OR s.official = 1) "
    "AND (?4 IS NULL OR s.title LIKE ?4 ESCAPE '\\' OR s.author_name LIKE ?4 ESCAPE '\\' "
    "     OR s.tags LIKE ?4 ESCAPE '\\') "
    "AND (?5 = '' OR instr(?5, ',' || s.difficulty || ',') > 0) ";

// ?1 is the viewer. The reply count uses the same condition as kVisible in comments(), so it
// equals the total that the viewer gets when opening the replies; the two conditions must change
// together.
constexpr const char* kCommentColumns =
    "SELECT c.id, c.song_id, c.user_id, u.ssid, u.nickname, u.avatar_path, c.ip_location, "
    "c.parent_id, c.reply_to_comment_id, c.reply_to_user_id, c.reply_to_nickname, c.content, "
    "c.status, c.created_ms, (SELECT COUNT(*) FROM comments r WHERE r.parent_id = c.id "
    "AND (r.status = 'active' OR r.user_id = ?1)) FROM comments c JOIN users u ON u.id = "
    "c.user_id ";

// Expects a row selected with kCommentColumns. The replies list stays empty here; comments() fills
// it for top-level comments.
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

// ?1 is the viewer.
constexpr const char* kWishColumns =
    "SELECT w.id, w.title, w.author, w.remark, w.status, w.review_reason, u.nickname, "
    "w.creator_id, w.song_id, (SELECT COUNT(*) FROM wish_plus p WHERE p.wish_id = w.id), "
    "EXISTS (SELECT 1 FROM wish_plus p WHERE p.wish_id = w.id AND p.user_id = ?1), w.unread "
    "FROM wishes w JOIN users u ON u.id = w.creator_id ";

// Expects a row selected with kWishColumns. The plus count is computed from wish_plus each time,
// so there is no counter to keep in step.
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

constexpr const char* kRecordColumns =
    "SELECT business_id, user_id, username, mode, outcome, status, polls, day, free, refunded "
    "FROM record_queries ";

// Expects a row selected with kRecordColumns. refunded_now has no column: advance_record_query()
// sets it only on the copy it returns.
RecordQuery read_record(Stmt& s) {
  RecordQuery q;
  q.business_id = s.text(0);
  q.user_id = s.i64(1);
  q.username = s.text(2);
  q.mode = s.i64(3);
  q.outcome = s.text(4);
  q.status = s.text(5);
  q.polls = s.i64(6);
  q.day = s.text(7);
  q.free = s.flag(8);
  q.refunded = s.flag(9);
  return q;
}

}  // namespace

// The order of the steps matters: the file's mode is set before SQLite opens it, and statements_
// must exist before migrate() runs a Stmt.
Storage::Storage(const std::string& path) {
  restrict_to_owner(path);
  // NOMUTEX turns off SQLite's own locking of the connection, so it is mutex_ that keeps two
  // threads from using db_ at once. Any new method has to take it before its first Stmt.
  if (sqlite3_open_v2(path.c_str(), &db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    // A failed open still leaves a handle unless memory ran out. The handle owns the message, so
    // the text is copied before the close, and the destructor will not close it because the
    // constructor throws.
    const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    throw std::runtime_error("cannot open " + path + ": " + why);
  }
  // Waits up to 5000 ms for a lock held by another connection before a statement fails as busy.
  sqlite3_busy_timeout(db_, 5000);
  statements_ = std::make_unique<Statements>(db_);
  exec(db_, "PRAGMA journal_mode = WAL");
  // In WAL mode this syncs less often: a power cut may lose the latest commits but does not damage
  // the database.
  exec(db_, "PRAGMA synchronous = NORMAL");
  // SQLite leaves foreign keys unchecked by default and the setting lasts only for the connection.
  // Without it, ON DELETE CASCADE and the REFERENCES clauses would do nothing.
  exec(db_, "PRAGMA foreign_keys = ON");
  migrate();
}

Storage::~Storage() {
  // sqlite3_close refuses to close a connection that still has statements, so they are finalized
  // first.
  statements_.reset();
  sqlite3_close(db_);
}

// Runs the schema steps the database has not had yet. With user_version 1 and three known steps,
// the loop runs entries 1 and 2 and records 2, then 3; a new database starts at 0 and runs them
// all.
void Storage::migrate() {
  std::lock_guard lock(mutex_);
  Stmt version(*statements_, "PRAGMA user_version");
  version.step();
  const auto applied = static_cast<std::size_t>(version.i64(0));
  // user_version counts entries by position, so a new step goes at the end of kMigrations, and
  // entries that have already run somewhere must keep their place and content.
  constexpr std::size_t known = std::size(kMigrations);
  // Stops before touching tables whose layout this program does not know.
  if (applied > known)
    throw std::runtime_error("the database was written by a newer korrin-server");
  for (std::size_t i = applied; i < known; ++i) {
    // Each step commits together with its new version number. A crash in between leaves the
    // earlier steps done and the current one entirely undone, so the next start can go on from
    // there.
    Transaction tx(db_);
    exec(db_, kMigrations[i]);
    exec(db_, ("PRAGMA user_version = " + std::to_string(i + 1)).c_str());
    tx.commit();
  }
}

// Returns the stored secret, or makes one on the first call. The write lock is held from the read
// to the insert, so two processes starting together on one file end up with the same secret: the
// second waits and then finds the row.
Blob Storage::token_secret() {
  std::lock_guard lock(mutex_);
  Transaction tx(db_);
  Stmt get(*statements_, "SELECT value FROM meta WHERE key = 'token_secret'");
  // The return rolls tx back, which loses nothing because nothing has been written.
  if (get.step()) return get.blob(0);
  Blob secret(32);
  randombytes_buf(secret.data(), secret.size());
  Stmt(*statements_, "INSERT INTO meta (key, value) VALUES ('token_secret', ?1)")
      .bind(1, secret)
      .run();
  tx.commit();
  return secret;
}

// Counts the rows inserted, updated or deleted through this connection since it was opened. Values
// can be compared only within one run, because the count starts again with the next connection.
std::uint64_t Storage::generation() {
  std::lock_guard lock(mutex_);
  return static_cast<std::uint64_t>(sqlite3_total_changes64(db_));
}

// Only users and songs count; a database that holds just documents, assets or the token secret is
// still reported as empty.
bool Storage::is_empty() {
  std::lock_guard lock(mutex_);
  Stmt s(*statements_, "SELECT (SELECT COUNT(*) FROM users) + (SELECT COUNT(*) FROM songs)");
  s.step();
  return s.i64(0) == 0;
}

// Replaces a document of the same name, as name is the primary key.
void Storage::put_document(const std::string& name, const std::string& json) {
  std::lock_guard lock(mutex_);
  Stmt(*statements_, "INSERT OR REPLACE INTO documents (name, json) VALUES (?1, ?2)")
      .bind(1, name)
      .bind(2, json)
      .run();
}

std::optional<std::string> Storage::document(const std::string& name) {
  std::lock_guard lock(mutex_);
  Stmt s(*statements_, "SELECT json FROM documents WHERE name = ?1");
  s.bind(1, name);
  if (!s.step()) return std::nullopt;
  return s.text(0);
}

// Origin and path together form the key, so the same path may exist under several origins; a
// second put for the same pair replaces type and data.
void Storage::put_asset(const std::string& origin, const std::string& path, const Asset& asset) {
  std::lock_guard lock(mutex_);
  Stmt(*statements_,
       "INSERT OR REPLACE INTO assets (origin, path, content_type, data) VALUES (?1, ?2, ?3, ?4)")
      .bind(1, origin)
      .bind(2, path)
      .bind(3, asset.content_type)
      .bind(4, asset.data)
      .run();
}

std::optional<Asset> Storage::asset(const std::string& origin, const std::string& path) {
  std::lock_guard lock(mutex_);
  Stmt s(*statements_, "SELECT content_type, data FROM assets WHERE origin = ?1 AND path = ?2");
  s.bind(1, origin).bind(2, path);
  if (!s.step()) return std::nullopt;
  return Asset{s.text(0), s.blob(1)};
}

// Returns the new id. An ssid or account already in use breaks a UNIQUE constraint and throws.
// autoplay_accepted is not listed and starts at its default of 0.
std::int64_t Storage::add_user(const NewUser& u) {
  std::lock_guard lock(mutex_);
  Stmt(*statements_,
       "INSERT INTO users (ssid, account, nickname, avatar_path, password_hash, ip_location, "
       "balance, social_restricted, record_scope) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)")
      .bind(1, u.ssid)
      .bind(2, u.account)
      .bind(3, u.nickname)
      .bind(4, u.avatar_path)
      .bind(5, u.password_hash)
      .bind(6, u.ip_location)
      .bind(7, u.balance)
      .bind(8, u.social_restricted)
      .bind(9, u.record_scope)
      .run();
  // users.id is an INTEGER PRIMARY KEY and so the same as the rowid. The value is the connection's
  // latest insert, so it must be read before mutex_ is released.
  return sqlite3_last_insert_rowid(db_);
}

std::optional<User> Storage::user_by_id(std::int64_t id) {
  std::lock_guard lock(mutex_);
  Stmt s(*statements_, (std::string(kUserColumns) + "WHERE id = ?1").c_str());
  s.bind(1, id);
  if (!s.step()) return std::nullopt;
  return read_user(s);
}

// The comparison is exact, including upper and lower case, since the column has no other
// collation.
std::optional<User> Storage::user_by_account(const std::string& account) {
  std::lock_guard lock(mutex_);
  Stmt s(*statements_, (std::string(kUserColumns) + "WHERE account = ?1").c_str());
  s.bind(1, account);
  if (!s.step()) return std::nullopt;
  return read_user(s);
}

// An unknown user_id matches no row and passes silently.
void Storage::set_autoplay_accepted(std::int64_t user_id, bool accepted) {
  std::lock_guard lock(mutex_);
  Stmt(*statements_, "UPDATE users SET autoplay_accepted = ?2 WHERE id = ?1")
      .bind(1, user_id)
      .bind(2, accepted)
      .run();
}

// parent_jti links a token to the one it was issued under or renewed from, and revoke_token()
// walks these links. NULLIF stores an empty parent as NULL, which no join matches, so such a token
// starts a chain of its own.
void Storage::add_token(const TokenRecord& t, const std::string& parent_jti) {
  std::lock_guard lock(mutex_);
  Stmt(*statements_,
       "INSERT INTO tokens (jti, user_id, kind, parent_jti, expires_ms) "
       "VALUES (?1, ?2, ?3, NULLIF(?4, ''), ?5)")
      .bind(1, t.jti)
      .bind(2, t.user_id)
      .bind(3, kind_name(t.kind))
      .bind(4, parent_jti)
      .bind(5, t.expires_ms)
      .run();
}

// Revoked and expired tokens are returned too, with their flags and expiry, so the caller has to
// check them.
std::optional<TokenRecord> Storage::token(const std::string& jti) {
  std::lock_guard lock(mutex_);
  Stmt s(*statements_,
         "SELECT jti, user_id, kind, expires_ms, revoked, renewed FROM tokens WHERE jti = ?1");
  s.bind(1, jti);
  if (!s.step()) return std::nullopt;
  TokenRecord t;
  t.jti = s.text(0);
  t.user_id = s.i64(1);
  // Reads back what kind_name() wrote; every word other than "desk" is taken as a site token.
  t.kind = s.text(2) == "desk" ? TokenKind::Desk : TokenKind::Site;
  t.expires_ms = s.i64(3);
  t.revoked = s.flag(4);
  t.renewed = s.flag(5);
  return t;
}

// min() lets the call only shorten a token's life: with 1000 stored, passing 400 gives 400, while
// passing 5000 leaves 1000.
void Storage::mark_renewed(const std::string& jti, std::int64_t expires_ms) {
  std::lock_guard lock(mutex_);
  Stmt(*statements_,
       "UPDATE tokens SET renewed = 1, expires_ms = min(expires_ms, ?2) WHERE jti = ?1")
      .bind(1, jti)
      .bind(2, expires_ms)
      .run();
}

// Take desk token A, desk token B renewed from it, and site tokens S1 under A and S2 under B.
// Revoking B finds the ancestors B and A, then everything below them, so all four are revoked.
// Revoking S2 finds no ancestors, because the search starts only from a desk token, and ends S2
// and whatever was issued under it. UNION drops rows already found, so the recursion ends even if
// links formed a loop.
void Storage::revoke_token(const std::string& jti) {
  std::lock_guard lock(mutex_);
  // A desk token's ancestors are the desk tokens it was renewed from; the chain is all of them
  // and everything issued under any of them.
  Stmt(*statements_,
       "WITH RECURSIVE ancestors(jti, parent) AS ("
       "  SELECT jti, parent_jti FROM tokens WHERE jti = ?1 AND kind = 'desk' "
       "  UNION SELECT t.jti, t.parent_jti FROM tokens t JOIN ancestors a ON t.jti = a.parent), "
       "chain(jti) AS (SELECT ?1 UNION SELECT jti FROM ancestors "
       "  UNION SELECT t.jti FROM tokens t JOIN chain c ON t.parent_jti = c.jti) "
       "UPDATE tokens SET revoked = 1 WHERE jti IN (SELECT jti FROM chain)")
      .bind(1, jti)
      .run();
}

// Sets the time as given, so unlike mark_renewed() it can also lengthen a token's life.
void Storage::set_token_expiry(const std::string& jti, std::int64_t expires_ms) {
  std::lock_guard lock(mutex_);
  Stmt(*statements_, "UPDATE tokens SET expires_ms = ?2 WHERE jti = ?1")
      .bind(1, jti)
      .bind(2, expires_ms)
      .run();
}

// user_id 0 stands for all users, and a missing kind for both kinds. Revoked and expired tokens
// are listed as well until their rows are gone.
std::vector<std::string> Storage::token_ids(std::int64_t user_id, std::optional<TokenKind> kind) {
  std::lock_guard lock(mutex_);
  Stmt s(*statements_,
         "SELECT jti FROM tokens WHERE (?1 = 0 OR user_id = ?1) AND (?2 = '' OR kind = ?2)");
  s.bind(1, user_id).bind(2, kind ? kind_name(*kind) : "");
  std::vector<std::string> out;
  while (s.step()) out.push_back(s.text(0));
  return out;
}

// Checks the client's share first and the overall limit second, so a client over its own limit is
// told so even when the table is full. The checks and the insert share one write transaction, so
// parallel requests cannot both take the last place.
QuotaOutcome Storage::add_login_state(const LoginState& st, const std::string& client,
                                      std::int64_t now_ms, const Quota& quota) {
  std::lock_guard lock(mutex_);
  Transaction tx(db_);
  Stmt mine(*statements_,
            "SELECT COUNT(*) FROM login_states WHERE client = ?1 AND expires_ms > ?2");
  mine.bind(1, client).bind(2, now_ms).step();
  // Only states that have not expired count. With per_client 3, the third live state is still kept
  // and the fourth is refused; this return rolls back an empty transaction.
  if (mine.i64(0) >= quota.per_client) return QuotaOutcome::ClientLimit;
  Stmt all(*statements_, "SELECT COUNT(*) FROM login_states WHERE expires_ms > ?1");
  all.bind(1, now_ms).step();
  if (all.i64(0) >= quota.total) return QuotaOutcome::Full;
  Stmt(*statements_,
       "INSERT INTO login_states (state, short_code, code, client, expires_ms) "
       "VALUES (?1, ?2, ?3, ?4, ?5)")
      .bind(1, st.state)
      .bind(2, st.short_code)
      .bind(3, st.code)
      .bind(4, client)
      .bind(5, st.expires_ms)
      .run();
  tx.commit();
  return QuotaOutcome::Kept;
}

// An expired state is returned as long as purge() has not removed it; expires_ms is part of the
// answer so that the caller can tell.
std::optional<LoginState> Storage::login_state(const std::string& state) {
  std::lock_guard lock(mutex_);
  Stmt s(*statements_,
         "SELECT state, short_code, code, expires_ms, user_id, delivered FROM login_states "
         "WHERE state = ?1");
  s.bind(1, state);
  if (!s.step()) return std::nullopt;
  // Filled by position, so the order of the selected columns has to follow the order of
  // LoginState's members.
  return LoginState{s.text(0), s.text(1), s.text(2), s.i64(3), s.opt_i64(4), s.flag(5)};
}

// Does not look at the expiry; approve_login() tests it when the state found here is used.
std::optional<std::string> Storage::state_for_short_code(const std::string& code) {
  std::lock_guard lock(mutex_);
  Stmt s(*statements_, "SELECT state FROM login_states WHERE short_code = ?1");
  s.bind(1, code);
  if (!s.step()) return std::nullopt;
  return s.text(0);
}

// The conditions are part of the UPDATE, so test and write are one step and the first approval
// wins. False means that the state is unknown, expired or already approved, without saying which.
bool Storage::approve_login(const std::string& state, std::int64_t user_id, std::int64_t now_ms) {
  std::lock_guard lock(mutex_);
  Stmt(*statements_,
       "UPDATE login_states SET user_id = ?2 WHERE state = ?1 AND user_id IS NULL "
       "AND expires_ms > ?3")
      .bind(1, state)
      .bind(2, user_id)
      .bind(3, now_ms)
      .run();
  // The count belongs to the latest write on the connection, so no other write may come between
  // the UPDATE and this line.
  return sqlite3_changes(db_) == 1;
}

// Succeeds once for each approved state: if two requests ask at the same time, the first sets
// delivered and gets true, and the second matches no row and gets false. A state not yet approved
// also gives false and stays deliverable.
bool Storage::deliver_login(const std::string& state) {
  std::lock_guard lock(mutex_);
  Stmt(*statements_,
       "UPDATE login_states SET delivered = 1 WHERE state = ?1 AND delivered = 0 "
       "AND user_id IS NOT NULL")
      .bind(1, state)
      .run();
  return sqlite3_changes(db_) == 1;
}

// The counters are stored as given, so a song may start with likes that have no rows in likes.
// liked, favorited and comment_count are not stored, as kSongColumns computes them. An id already
// in use throws.
void Storage::add_song(const Song& g, const Blob& midi) {
  std::lock_guard lock(mutex_);
  Stmt(*statements_,
       "INSERT INTO songs (id, owner_id, title, description, tags, version, difficulty, "
       "duration_ms, bpm, created_ms, published_ms, author_name, author_avatar, cover_path, "
       "category_codes, review_status, song_status, official, use_count, like_count, "
       "favorite_count, review_due_ms, midi) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, "
       "?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22, ?23)")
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

// Returns one page of the public list and the number of songs on all pages. An unknown sort falls
// back to the newest first.
SongPage Storage::songs(const SongQuery& q) {
  std::string order = "s.published_ms DESC, s.id";
  // A song with 10 likes, 4 favorites and 5 plays scores 20 + 12 + 5 = 37. Each order ends in
  // s.id, so songs with equal scores keep their places and do not move between pages.
  if (q.sort == "hot") order = "(s.like_count * 2 + s.favorite_count * 3 + s.use_count) DESC, s.id";
  if (q.sort == "plays") order = "s.use_count DESC, s.id";
  std::string difficulties;
  // The names easy and hard become ",easy,hard,". The filter looks for the song's difficulty with
  // a comma on each side, so a name that is only part of another does not match. An empty list
  // stays empty and switches the filter off.
  for (const auto& d : q.difficulties) difficulties += "," + d;
  if (!difficulties.empty()) difficulties += ",";
  // Becomes NULL for an empty search, which the filter takes as no restriction.
  const std::optional<std::string> text =
      q.text.empty() ? std::nullopt : std::optional(contains_pattern(q.text));

  std::lock_guard lock(mutex_);
  SongPage page;
  // The order is joined into the SQL because a column list cannot be bound; it is one of the fixed
  // texts above, while everything from the query except the sort is bound.
  Stmt list(*statements_,
            (std::string(kSongColumns) + kSongFilter + "ORDER BY " + order + " LIMIT ?6 OFFSET ?7")
                .c_str());
  list.bind(1, q.viewer_id)
      .bind(2, q.favorites)
      .bind(3, q.official)
      .bind(4, text)
      .bind(5, difficulties)
      .bind(6, q.limit)
      .bind(7, (q.page - 1) * q.limit);
  while (list.step()) page.items.push_back(read_song(list));
  // Uses the same filter and the same first five values as the list, so the total always fits the
  // pages. A change to kSongFilter's parameters must be made in both chains of binds.
  Stmt count(*statements_, (std::string("SELECT COUNT(*) FROM songs s ") + kSongFilter).c_str());
  count.bind(1, q.viewer_id)
      .bind(2, q.favorites)
      .bind(3, q.official)
      .bind(4, text)
      .bind(5, difficulties);
  count.step();
  page.total = count.i64(0);
  return page;
}

// Has no filter on review or song status, so owners also see their songs that are not in the
// public list.
SongPage Storage::songs_of_owner(std::int64_t owner_id, std::int64_t page, std::int64_t limit) {
  std::lock_guard lock(mutex_);
  SongPage out;
  Stmt list(*statements_,
            (std::string(kSongColumns) +
             "WHERE s.owner_id = ?1 ORDER BY s.created_ms DESC, s.id LIMIT ?2 OFFSET ?3")
                .c_str());
  // ?1 serves twice, as the owner in the WHERE and as the viewer in kSongColumns, so liked and
  // favorited tell what the owner did.
  list.bind(1, owner_id).bind(2, limit).bind(3, (page - 1) * limit);
  while (list.step()) out.items.push_back(read_song(list));
  Stmt count(*statements_, "SELECT COUNT(*) FROM songs WHERE owner_id = ?1");
  count.bind(1, owner_id).step();
  out.total = count.i64(0);
  return out;
}

// Finds a song in any review or song status; whether this viewer may see it is for the caller to
// decide from the fields.
std::optional<Song> Storage::song(const std::string& id, std::int64_t viewer_id) {
  std::lock_guard lock(mutex_);
  Stmt s(*statements_, (std::string(kSongColumns) + "WHERE s.id = ?2").c_str());
  s.bind(1, viewer_id).bind(2, id);
  if (!s.step()) return std::nullopt;
  return read_song(s);
}

// The file is read only here and left out of kSongColumns, so lists of songs do not load it.
std::optional<Blob> Storage::song_midi(const std::string& id) {
  std::lock_guard lock(mutex_);
  Stmt s(*statements_, "SELECT midi FROM songs WHERE id = ?1");
  s.bind(1, id);
  if (!s.step()) return std::nullopt;
  return s.blob(0);
}

// Adds one play and returns the new count, or nothing for an unknown id. mutex_ is held over both
// statements, so no other thread's play comes between the update and the read.
std::optional<std::int64_t> Storage::count_play(const std::string& id) {
  std::lock_guard lock(mutex_);
  Stmt(*statements_, "UPDATE songs SET use_count = use_count + 1 WHERE id = ?1").bind(1, id).run();
  if (sqlite3_changes(db_) != 1) return std::nullopt;
  Stmt s(*statements_, "SELECT use_count FROM songs WHERE id = ?1");
  s.bind(1, id).step();
  return s.i64(0);
}

namespace {

// Toggles the (song, user) row of `table` ("likes" or "favorites") and its counter column.
std::optional<std::pair<bool, std::int64_t>> toggle(Statements& statements, const std::string& id,
                                                    std::int64_t user, bool like) {
  // Existence check, row and counter share one write transaction, so a double click from two
  // requests is applied one after the other: on, then off.
  Transaction tx(statements.db());
  Stmt exists(statements, "SELECT 1 FROM songs WHERE id = ?1");
  // Tested first so that an unknown song gives an empty result and not a foreign key error from
  // the insert.
  if (!exists.bind(1, id).step()) return std::nullopt;
  Stmt had(statements, like ? "SELECT 1 FROM likes WHERE song_id = ?1 AND user_id = ?2"
                            : "SELECT 1 FROM favorites WHERE song_id = ?1 AND user_id = ?2");
  const bool was = had.bind(1, id).bind(2, user).step();
  if (was) {
    Stmt(statements, like ? "DELETE FROM likes WHERE song_id = ?1 AND user_id = ?2"
                          : "DELETE FROM favorites WHERE song_id = ?1 AND user_id = ?2")
        .bind(1, id)
        .bind(2, user)
        .run();
  } else {
    Stmt(statements, like ? "INSERT INTO likes (song_id, user_id) VALUES (?1, ?2)"
                          : "INSERT INTO favorites (song_id, user_id) VALUES (?1, ?2)")
        .bind(1, id)
        .bind(2, user)
        .run();
  }
  // The counter moves by one and is not recounted from the rows, because add_song() may have
  // stored a starting value without rows behind it. max() keeps it from going below zero.
  Stmt(statements,
       like ? "UPDATE songs SET like_count = max(0, like_count + ?2) WHERE id = ?1"
            : "UPDATE songs SET favorite_count = max(0, favorite_count + ?2) WHERE id = ?1")
      .bind(1, id)
      .bind(2, was ? -1 : 1)
      .run();
  Stmt count(statements, like ? "SELECT like_count FROM songs WHERE id = ?1"
                              : "SELECT favorite_count FROM songs WHERE id = ?1");
  count.bind(1, id).step();
  const std::int64_t n = count.i64(0);
  tx.commit();
  // Gives the state after the call and the new count: on a song with 5 likes, a first call returns
  // true and 6, and a second returns false and 5.
  return std::pair{!was, n};
}

}  // namespace

// The flag passed to toggle() chooses the likes table and like_count; an empty result means that
// there is no such song.
std::optional<std::pair<bool, std::int64_t>> Storage::toggle_like(const std::string& id,
                                                                  std::int64_t user) {
  std::lock_guard lock(mutex_);
  return toggle(*statements_, id, user, true);
}

// Works as toggle_like() does, on favorites and favorite_count.
std::optional<std::pair<bool, std::int64_t>> Storage::toggle_favorite(const std::string& id,
                                                                      std::int64_t user) {
  std::lock_guard lock(mutex_);
  return toggle(*statements_, id, user, false);
}

// Stores the new picture, points the song at it and drops the old picture, all or nothing. Returns
// false, with nothing written, when the song does not exist.
bool Storage::replace_cover(const std::string& id, const std::string& cover_path,
                            const Asset& cover) {
  std::lock_guard lock(mutex_);
  Transaction tx(db_);
  Stmt old(*statements_, "SELECT cover_path FROM songs WHERE id = ?1");
  if (!old.bind(1, id).step()) return false;
  // Copied out now, because the UPDATE below overwrites the column.
  const std::string old_path = old.text(0);
  Stmt(
      *statements_,
      "INSERT OR REPLACE INTO assets (origin, path, content_type, data) VALUES ('pic', ?1, ?2, ?3)")
      .bind(1, cover_path)
      .bind(2, cover.content_type)
      .bind(3, cover.data)
      .run();
  // Has to come before the DELETE: while this song still named the old path, the NOT EXISTS there
  // would find it and keep the picture.
  Stmt(*statements_, "UPDATE songs SET cover_path = ?2 WHERE id = ?1")
      .bind(1, id)
      .bind(2, cover_path)
      .run();
  // With an unchanged path the asset has already been replaced in place and there is no old one to
  // remove. Otherwise the old picture goes only if no other song uses it as its cover.
  if (old_path != cover_path) {
    Stmt(*statements_,
         "DELETE FROM assets WHERE origin = 'pic' AND path = ?1 "
         "AND NOT EXISTS (SELECT 1 FROM songs WHERE cover_path = ?1)")
        .bind(1, old_path)
        .run();
  }
  tx.commit();
  return true;
}

// Sets the result of a review and clears review_due_ms, so review_due_uploads() will not pick the
// song later. The first publishing time is kept: approving at 900 a song published at 100 leaves
// 100, while one never published gets 900. Other statuses leave published_ms alone. False means an
// unknown id.
bool Storage::set_review(const std::string& id, const std::string& review_status,
                         std::int64_t now_ms) {
  std::lock_guard lock(mutex_);
  Stmt(*statements_,
       "UPDATE songs SET review_status = ?2, review_due_ms = NULL, "
       "published_ms = CASE WHEN ?2 = 'approved' THEN coalesce(published_ms, ?3) "
       "ELSE published_ms END WHERE id = ?1")
      .bind(1, id)
      .bind(2, review_status)
      .bind(3, now_ms)
      .run();
  return sqlite3_changes(db_) == 1;
}

// Approves every pending song whose due time has come and returns how many there were. The
// publishing time is now_ms and not the due time: a song due at 500 and handled at 800 is
// published at 800. Songs without a due time wait for set_review().
int Storage::review_due_uploads(std::int64_t now_ms) {
  std::lock_guard lock(mutex_);
  Stmt(*statements_,
       "UPDATE songs SET review_status = 'approved', published_ms = ?1, review_due_ms = NULL "
       "WHERE review_status = 'pending' AND review_due_ms IS NOT NULL AND review_due_ms <= ?1")
      .bind(1, now_ms)
      .run();
  return sqlite3_changes(db_);
}

// An unknown song, user or parent breaks a foreign key and throws. reply_to_comment_id carries no
// such constraint, so it is stored unchecked.
std::int64_t Storage::add_comment(const NewComment& c) {
  std::lock_guard lock(mutex_);
  Stmt(*statements_,
       "INSERT INTO comments (song_id, user_id, parent_id, reply_to_comment_id, reply_to_user_id, "
       "reply_to_nickname, content, status, ip_location, created_ms) "
       "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)")
      .bind(1, c.song_id)
      .bind(2, c.user_id)
      .bind(3, c.parent_id)
      .bind(4, c.reply_to_comment_id)
      .bind(5, c.reply_to_user_id)
      .bind(6, c.reply_to_nickname)
      .bind(7, c.content)
      .bind(8, c.status)
      .bind(9, c.ip_location)
      .bind(10, c.created_ms)
      .run();
  return sqlite3_last_insert_rowid(db_);
}

// With a parent_id, lists the replies to that comment, oldest first, and song_id is not used.
// Without one, lists the song's top-level comments, newest first, each with up to three of its
// first replies; total then counts only the top-level comments. Ordering by id after the time
// keeps comments of the same millisecond in a fixed order across pages.
CommentPage Storage::comments(const std::string& song_id, std::optional<std::int64_t> parent_id,
                              std::int64_t viewer_id, std::int64_t page, std::int64_t limit) {
  // Everyone sees active comments; authors also see their own ones under review.
  constexpr const char* kVisible = "(c.status = 'active' OR c.user_id = ?1) ";
  std::lock_guard lock(mutex_);
  CommentPage out;
  if (parent_id) {
    Stmt list(*statements_, (std::string(kCommentColumns) + "WHERE c.parent_id = ?2 AND " +
                             kVisible + "ORDER BY c.created_ms, c.id LIMIT ?3 OFFSET ?4")
                                .c_str());
    list.bind(1, viewer_id).bind(2, *parent_id).bind(3, limit).bind(4, (page - 1) * limit);
    while (list.step()) out.list.push_back(read_comment(list));
    Stmt count(
        *statements_,
        (std::string("SELECT COUNT(*) FROM comments c WHERE c.parent_id = ?2 AND ") + kVisible)
            .c_str());
    count.bind(1, viewer_id).bind(2, *parent_id).step();
    out.total = count.i64(0);
    return out;
  }
  Stmt list(*statements_,
            (std::string(kCommentColumns) + "WHERE c.song_id = ?2 AND c.parent_id IS NULL AND " +
             kVisible + "ORDER BY c.created_ms DESC, c.id DESC LIMIT ?3 OFFSET ?4")
                .c_str());
  list.bind(1, viewer_id).bind(2, song_id).bind(3, limit).bind(4, (page - 1) * limit);
  while (list.step()) out.list.push_back(read_comment(list));
  // Prepared once and run again for each comment on the page. reply_count gives the number of all
  // visible replies, so the caller can tell when there are more than the three loaded here.
  Stmt replies(*statements_, (std::string(kCommentColumns) + "WHERE c.parent_id = ?2 AND " +
                              kVisible + "ORDER BY c.created_ms, c.id LIMIT 3")
                                 .c_str());
  for (auto& c : out.list) {
    replies.bind(1, viewer_id).bind(2, c.id);
    while (replies.step()) c.replies.push_back(read_comment(replies));
    // Needed before the next round, as SQLite does not accept new bindings on a statement that has
    // been stepped and not reset.
    replies.reset();
  }
  Stmt count(*statements_, (std::string("SELECT COUNT(*) FROM comments c WHERE c.song_id = ?2 AND "
                                        "c.parent_id IS NULL AND ") +
                            kVisible)
                               .c_str());
  count.bind(1, viewer_id).bind(2, song_id).step();
  out.total = count.i64(0);
  return out;
}

// Returns the comment whatever its status, without its replies.
std::optional<Comment> Storage::comment(std::int64_t id) {
  std::lock_guard lock(mutex_);
  Stmt s(*statements_, (std::string(kCommentColumns) + "WHERE c.id = ?2").c_str());
  // SQLite numbers users from 1, so viewer 0 is nobody and reply_count covers active replies only.
  s.bind(1, std::int64_t{0}).bind(2, id);
  if (!s.step()) return std::nullopt;
  return read_comment(s);
}

// Only the author may delete. Suppose 2 and 3 are replies below comment 1, and 3 answers 2.
// Deleting 2 also collects 3 through reply_to_comment_id; the foreign key cascade would miss it,
// because it follows parent_id alone, and that is 1 for both. UNION skips ids already found, so
// the recursion ends.
DeleteOutcome Storage::delete_comment(std::int64_t id, std::int64_t user_id) {
  std::lock_guard lock(mutex_);
  Transaction tx(db_);
  Stmt owner(*statements_, "SELECT user_id FROM comments WHERE id = ?1");
  if (!owner.bind(1, id).step()) return DeleteOutcome::NotFound;
  if (owner.i64(0) != user_id) return DeleteOutcome::Foreign;
  // The comment, its replies, and every reply written to one of those, however deep.
  Stmt(*statements_,
       "WITH RECURSIVE doomed(id) AS (SELECT ?1 UNION SELECT c.id FROM comments c JOIN doomed d "
       "ON c.parent_id = d.id OR c.reply_to_comment_id = d.id) "
       "DELETE FROM comments WHERE id IN (SELECT id FROM doomed)")
      .bind(1, id)
      .run();
  tx.commit();
  return DeleteOutcome::Deleted;
}

// The wish and its first supporters are written together. A user listed twice in plus_by breaks
// the primary key of wish_plus, which throws and undoes the wish as well.
std::int64_t Storage::add_wish(const NewWish& w) {
  std::lock_guard lock(mutex_);
  Transaction tx(db_);
  Stmt(*statements_,
       "INSERT INTO wishes (title, author, remark, status, review_reason, creator_id, song_id, "
       "unread) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")
      .bind(1, w.title)
      .bind(2, w.author)
      .bind(3, w.remark)
      .bind(4, w.status)
      .bind(5, w.review_reason)
      .bind(6, w.creator_id)
      .bind(7, w.song_id)
      .bind(8, w.unread)
      .run();
  // Must be read before the loop, because each insert into wish_plus changes the connection's last
  // rowid.
  const std::int64_t id = sqlite3_last_insert_rowid(db_);
  for (const auto user : w.plus_by) {
    Stmt(*statements_, "INSERT INTO wish_plus (wish_id, user_id) VALUES (?1, ?2)")
        .bind(1, id)
        .bind(2, user)
        .run();
  }
  tx.commit();
  return id;
}

// Returns one page of the chosen list, newest first, and the size of the whole list. The viewer's
// own list holds wishes of every status, the other two only those with the matching one.
std::pair<std::vector<Wish>, std::int64_t> Storage::wishes(WishList which, std::int64_t viewer_id,
                                                           const std::string& text,
                                                           std::int64_t page, std::int64_t limit) {
  // ?2 picks the list: 0 open, 1 completed, 2 the viewer's own; ?3 is a text pattern or NULL.
  constexpr const char* kFilter =
      "WHERE ((?2 = 0 AND w.status = 'open') OR (?2 = 1 AND w.status = 'completed') "
      "OR (?2 = 2 AND w.creator_id = ?1)) AND (?3 IS NULL OR w.title LIKE ?3 ESCAPE '\\' "
      "OR w.author LIKE ?3 ESCAPE '\\' OR w.remark LIKE ?3 ESCAPE '\\') ";
  // These numbers are compared with ?2 in kFilter, so both places must agree; any value besides
  // Open and Completed selects the viewer's own wishes.
  const int list_code = which == WishList::Open ? 0 : which == WishList::Completed ? 1 : 2;
  const std::optional<std::string> pattern =
      text.empty() ? std::nullopt : std::optional(contains_pattern(text));
  std::lock_guard lock(mutex_);
  std::vector<Wish> items;
  Stmt list(
      *statements_,
      (std::string(kWishColumns) + kFilter + "ORDER BY w.id DESC LIMIT ?4 OFFSET ?5").c_str());
  list.bind(1, viewer_id)
      .bind(2, list_code)
      .bind(3, pattern)
      .bind(4, limit)
      .bind(5, (page - 1) * limit);
  while (list.step()) items.push_back(read_wish(list));
  // Leaves out the join with users. The total still fits the list, because creator_id is never
  // NULL and always refers to an existing user, so the join drops no wish.
  Stmt count(*statements_, (std::string("SELECT COUNT(*) FROM wishes w ") + kFilter).c_str());
  count.bind(1, viewer_id).bind(2, list_code).bind(3, pattern).step();
  return {std::move(items), count.i64(0)};
}

// Finds a wish of any status. The viewer matters only for plused.
std::optional<Wish> Storage::wish(std::int64_t id, std::int64_t viewer_id) {
  std::lock_guard lock(mutex_);
  Stmt s(*statements_, (std::string(kWishColumns) + "WHERE w.id = ?2").c_str());
  s.bind(1, viewer_id).bind(2, id);
  if (!s.step()) return std::nullopt;
  return read_wish(s);
}

// Adds a user's support once. The checks run in a fixed order, so a creator whose wish is closed
// gets NotOpen and not Own.
PlusOutcome Storage::plus_wish(std::int64_t id, std::int64_t user_id) {
  std::lock_guard lock(mutex_);
  Transaction tx(db_);
  Stmt w(*statements_, "SELECT status, creator_id FROM wishes WHERE id = ?1");
  if (!w.bind(1, id).step()) return PlusOutcome::NotFound;
  if (w.text(0) != "open") return PlusOutcome::NotOpen;
  if (w.i64(1) == user_id) return PlusOutcome::Own;
  Stmt(*statements_, "INSERT OR IGNORE INTO wish_plus (wish_id, user_id) VALUES (?1, ?2)")
      .bind(1, id)
      .bind(2, user_id)
      .run();
  // OR IGNORE turns a repeated plus into an insert of zero rows, which is how it is told apart
  // from a new one.
  if (sqlite3_changes(db_) == 0) return PlusOutcome::Already;
  tx.commit();
  return PlusOutcome::Added;
}

std::int64_t Storage::unread_wishes(std::int64_t user_id) {
  std::lock_guard lock(mutex_);
  Stmt s(*statements_, "SELECT COUNT(*) FROM wishes WHERE creator_id = ?1 AND unread = 1");
  s.bind(1, user_id).step();
  return s.i64(0);
}

// Covers all of the user's wishes at once, so unread_wishes() gives 0 afterwards until a wish is
// marked unread again.
void Storage::mark_wishes_read(std::int64_t user_id) {
  std::lock_guard lock(mutex_);
  Stmt(*statements_, "UPDATE wishes SET unread = 0 WHERE creator_id = ?1").bind(1, user_id).run();
}

// Adding a name again replaces its outcome.
void Storage::add_record_name(const std::string& name, const std::string& outcome) {
  std::lock_guard lock(mutex_);
  Stmt(*statements_, "INSERT OR REPLACE INTO record_names (name, outcome) VALUES (?1, ?2)")
      .bind(1, name)
      .bind(2, outcome)
      .run();
}

std::string Storage::record_outcome(const std::string& name) {
  std::lock_guard lock(mutex_);
  Stmt s(*statements_, "SELECT outcome FROM record_names WHERE name = ?1");
  s.bind(1, name);
  // A name that was never added gets this fixed outcome, so callers always receive a text and need
  // no separate case.
  return s.step() ? s.text(0) : "nmerr";
}

// Starts a query if the user has none running, paying with a free use of the day or else with one
// point of balance. Payment and query are stored together, so a refusal or a failure costs
// nothing. The second part of the result tells whether it was free.
QueryStartResult Storage::start_record_query(const RecordQuery& q, int free_per_day) {
  std::lock_guard lock(mutex_);
  Transaction tx(db_);
  // Only these two statuses count as running. As soon as advance_record_query() stores another
  // one, the user may start the next query.
  Stmt running(*statements_,
               "SELECT 1 FROM record_queries WHERE user_id = ?1 "
               "AND status IN ('pending', 'processing')");
  if (running.bind(1, q.user_id).step()) return {QueryStart::InProgress, false};
  Stmt used(*statements_, "SELECT free_used FROM query_usage WHERE user_id = ?1 AND day = ?2");
  // A user without a row for the day has used none.
  const std::int64_t free_used = used.bind(1, q.user_id).bind(2, q.day).step() ? used.i64(0) : 0;
  // With 3 free per day and 2 used, this query is free and raises the count to 3; the next one
  // costs a point.
  const bool free = free_used < free_per_day;
  if (free) {
    // The first use of a day inserts the row with 1 and later uses add to it. ON CONFLICT relies
    // on (user_id, day) being the table's primary key.
    Stmt(*statements_,
         "INSERT INTO query_usage (user_id, day, free_used) VALUES (?1, ?2, 1) "
         "ON CONFLICT (user_id, day) DO UPDATE SET free_used = free_used + 1")
        .bind(1, q.user_id)
        .bind(2, q.day)
        .run();
  } else {
    // The test balance >= 1 sits in the UPDATE itself, so the balance cannot fall below zero; no
    // row changed means that there was no point to take.
    Stmt(*statements_, "UPDATE users SET balance = balance - 1 WHERE id = ?1 AND balance >= 1")
        .bind(1, q.user_id)
        .run();
    if (sqlite3_changes(db_) != 1) return {QueryStart::NoPoints, false};
  }
  // The status always starts as pending, whatever q.status holds, and polls and refunded start at
  // their default of 0.
  Stmt(*statements_,
       "INSERT INTO record_queries (business_id, user_id, username, mode, outcome, status, day, "
       "free) VALUES (?1, ?2, ?3, ?4, ?5, 'pending', ?6, ?7)")
      .bind(1, q.business_id)
      .bind(2, q.user_id)
      .bind(3, q.username)
      .bind(4, q.mode)
      .bind(5, q.outcome)
      .bind(6, q.day)
      .bind(7, free)
      .run();
  tx.commit();
  return {QueryStart::Started, free};
}

std::optional<RecordQuery> Storage::record_query(const std::string& business_id) {
  std::lock_guard lock(mutex_);
  Stmt s(*statements_, (std::string(kRecordColumns) + "WHERE business_id = ?1").c_str());
  s.bind(1, business_id);
  if (!s.step()) return std::nullopt;
  return read_record(s);
}

// Records one more poll and the new status, and gives the price back if asked. The caller has to
// pass the id of a stored query. The returned copy holds the values after the change.
RecordQuery Storage::advance_record_query(const std::string& business_id, const std::string& status,
                                          bool refund) {
  std::lock_guard lock(mutex_);
  Transaction tx(db_);
  Stmt s(*statements_, (std::string(kRecordColumns) + "WHERE business_id = ?1").c_str());
  s.bind(1, business_id).step();
  RecordQuery q = read_record(s);
  q.polls += 1;
  q.status = status;
  // A query is refunded at most once, however often refund is passed: the stored flag stops later
  // calls, and refunded_now is true only in the result of the call that paid back.
  if (refund && !q.refunded) {
    q.refunded = q.refunded_now = true;
    // The price returns to where it came from. A free use goes back to the day stored with the
    // query, even when the refund comes on a later day; a paid one returns as one point.
    if (q.free) {
      Stmt(*statements_,
           "UPDATE query_usage SET free_used = max(0, free_used - 1) WHERE user_id = ?1 AND day = "
           "?2")
          .bind(1, q.user_id)
          .bind(2, q.day)
          .run();
    } else {
      Stmt(*statements_, "UPDATE users SET balance = balance + 1 WHERE id = ?1")
          .bind(1, q.user_id)
          .run();
    }
  }
  Stmt(*statements_,
       "UPDATE record_queries SET polls = ?2, status = ?3, refunded = ?4 WHERE business_id = ?1")
      .bind(1, business_id)
      .bind(2, q.polls)
      .bind(3, q.status)
      .bind(4, q.refunded)
      .run();
  tx.commit();
  return q;
}

// Gives 0 for a day without a row, as start_record_query() does, so both see the same number.
int Storage::free_queries_used(std::int64_t user_id, const std::string& day) {
  std::lock_guard lock(mutex_);
  Stmt s(*statements_, "SELECT free_used FROM query_usage WHERE user_id = ?1 AND day = ?2");
  return s.bind(1, user_id).bind(2, day).step() ? static_cast<int>(s.i64(0)) : 0;
}

// Keeps a report if neither the client nor the whole store is over its limit in number or bytes.
// The sums and the insert share one write transaction, so two reports cannot both fill the last
// room.
QuotaOutcome Storage::add_report(const Report& report, const std::string& client,
                                 const Quota& quota) {
  std::lock_guard lock(mutex_);
  Transaction tx(db_);
  // TOTAL gives 0.0 when no row matches, where SUM would give NULL. It is a floating-point value,
  // so it is read with real() and converted.
  Stmt mine(*statements_,
            "SELECT COUNT(*), TOTAL(bytes) FROM reports WHERE client = ?1 AND received_ms > ?2");
  mine.bind(1, client).bind(2, report.received_ms - quota.window_ms).step();
  // The number must be below the limit, while the bytes may reach it exactly: with a limit of 1000
  // and 800 stored in the window, a report of 200 is kept and one of 201 is refused.
  if (mine.i64(0) >= quota.per_client ||
      static_cast<std::int64_t>(mine.real(1)) + report.bytes > quota.per_client_bytes) {
    return QuotaOutcome::ClientLimit;
  }
  // Counts every stored report, without the time window, so room returns only when purge() deletes
  // old ones.
  Stmt all(*statements_, "SELECT COUNT(*), TOTAL(bytes) FROM reports");
  all.step();
  if (all.i64(0) >= quota.total ||
      static_cast<std::int64_t>(all.real(1)) + report.bytes > quota.total_bytes) {
    return QuotaOutcome::Full;
  }
  Stmt(*statements_,
       "INSERT INTO reports (user_id, app_version, log_count, bytes, received_ms, body, client) "
       "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
      .bind(1, report.user_id)
      .bind(2, report.app_version)
      .bind(3, report.log_count)
      .bind(4, report.bytes)
      .bind(5, report.received_ms)
      .bind(6, report.body)
      .bind(7, client)
      .run();
  tx.commit();
  return QuotaOutcome::Kept;
}

// Loads all reports with their bodies into memory, in the order they were added.
std::vector<Report> Storage::reports() {
  std::lock_guard lock(mutex_);
  Stmt s(
      *statements_,
      "SELECT user_id, app_version, log_count, bytes, received_ms, body FROM reports ORDER BY id");
  std::vector<Report> out;
  while (s.step()) {
    out.push_back({s.opt_i64(0), s.text(1), s.i64(2), s.i64(3), s.i64(4), s.text(5)});
  }
  return out;
}

// Returns how many failures are newer than since_ms and the time of the latest. One at exactly
// since_ms is not counted.
Failures Storage::login_failures(const std::string& key, std::int64_t since_ms) {
  std::lock_guard lock(mutex_);
  Stmt s(*statements_,
         "SELECT COUNT(*), COALESCE(MAX(at_ms), 0) FROM login_failures WHERE key = ?1 AND at_ms > "
         "?2");
  // A query made of aggregates gives one row even when nothing matches, so the result of step()
  // needs no test; COALESCE then turns the missing maximum into 0.
  s.bind(1, key).bind(2, since_ms).step();
  return {s.i64(0), s.i64(1)};
}

// The table has no unique key, so two failures in the same millisecond both count.
void Storage::add_login_failure(const std::string& key, std::int64_t at_ms) {
  std::lock_guard lock(mutex_);
  Stmt(*statements_, "INSERT INTO login_failures (key, at_ms) VALUES (?1, ?2)")
      .bind(1, key)
      .bind(2, at_ms)
      .run();
}

// Removes the whole history of the key, not only recent failures.
void Storage::clear_login_failures(const std::string& key) {
  std::lock_guard lock(mutex_);
  Stmt(*statements_, "DELETE FROM login_failures WHERE key = ?1").bind(1, key).run();
}

// Each field of expiry is a point in time and not an age, and rows exactly at it stay. Login
// states are judged by when they expire, reports and failures by when they were recorded. The
// deletes commit together, so a failure in one leaves all three tables as they were.
void Storage::purge(const Expiry& expiry) {
  std::lock_guard lock(mutex_);
  Transaction tx(db_);
  Stmt(*statements_, "DELETE FROM login_states WHERE expires_ms < ?1")
      .bind(1, expiry.login_states_ms)
      .run();
  Stmt(*statements_, "DELETE FROM reports WHERE received_ms < ?1").bind(1, expiry.reports_ms).run();
  Stmt(*statements_, "DELETE FROM login_failures WHERE at_ms < ?1")
      .bind(1, expiry.failures_ms)
      .run();
  tx.commit();
}

}  // namespace korrin::server
