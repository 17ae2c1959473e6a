// The schema of each dialect as a list of versions, applied in order at start. A new version is
// added at the end of both lists; a database written by a newer server is refused.
#include <stdexcept>

#include "sql.h"

namespace korrin::server {
namespace {

// SQLite records how many have run in PRAGMA user_version.
constexpr const char* kSqliteVersions[] = {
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

// PostgreSQL records the versions that ran in schema_version. Its first version is the SQLite
// schema after the three above; flags are integers as there, so both dialects share their SQL.
constexpr const char* kPostgresVersions[] = {
    R"sql(
CREATE SEQUENCE korrin_generation;
CREATE TABLE meta (key TEXT PRIMARY KEY, value BYTEA NOT NULL);
CREATE TABLE documents (name TEXT PRIMARY KEY, json TEXT NOT NULL);
CREATE TABLE assets (origin TEXT NOT NULL, path TEXT NOT NULL, content_type TEXT NOT NULL,
  data BYTEA NOT NULL, PRIMARY KEY (origin, path));
CREATE TABLE users (id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  ssid TEXT NOT NULL UNIQUE, account TEXT NOT NULL UNIQUE,
  nickname TEXT NOT NULL, avatar_path TEXT NOT NULL, password_hash TEXT NOT NULL,
  ip_location TEXT NOT NULL, balance BIGINT NOT NULL DEFAULT 0,
  social_restricted INTEGER NOT NULL DEFAULT 0, record_scope INTEGER NOT NULL DEFAULT 1,
  autoplay_accepted INTEGER NOT NULL DEFAULT 0);
CREATE TABLE tokens (jti TEXT PRIMARY KEY, user_id BIGINT NOT NULL REFERENCES users(id),
  kind TEXT NOT NULL, parent_jti TEXT, expires_ms BIGINT NOT NULL,
  revoked INTEGER NOT NULL DEFAULT 0, renewed INTEGER NOT NULL DEFAULT 0);
CREATE INDEX tokens_by_parent ON tokens(parent_jti);
CREATE INDEX tokens_by_user ON tokens(user_id);
CREATE TABLE login_states (state TEXT PRIMARY KEY, short_code TEXT NOT NULL UNIQUE,
  expires_ms BIGINT NOT NULL, user_id BIGINT REFERENCES users(id),
  delivered INTEGER NOT NULL DEFAULT 0, client TEXT NOT NULL DEFAULT '',
  code TEXT NOT NULL DEFAULT '');
CREATE INDEX login_states_by_client ON login_states(client, expires_ms);
CREATE INDEX login_states_by_expiry ON login_states(expires_ms);
CREATE TABLE songs (id TEXT PRIMARY KEY, owner_id BIGINT REFERENCES users(id), title TEXT NOT NULL,
  description TEXT NOT NULL, tags TEXT NOT NULL, version TEXT NOT NULL, difficulty TEXT NOT NULL,
  duration_ms BIGINT NOT NULL, bpm DOUBLE PRECISION NOT NULL, created_ms BIGINT NOT NULL,
  published_ms BIGINT, author_name TEXT NOT NULL, author_avatar TEXT NOT NULL,
  cover_path TEXT NOT NULL, category_codes TEXT NOT NULL, review_status TEXT NOT NULL,
  song_status TEXT NOT NULL, official INTEGER NOT NULL, use_count BIGINT NOT NULL,
  like_count BIGINT NOT NULL DEFAULT 0, favorite_count BIGINT NOT NULL DEFAULT 0,
  review_due_ms BIGINT, midi BYTEA NOT NULL);
CREATE INDEX songs_by_owner ON songs(owner_id, created_ms);
CREATE INDEX songs_due ON songs(review_status, review_due_ms);
CREATE TABLE likes (user_id BIGINT NOT NULL REFERENCES users(id),
  song_id TEXT NOT NULL REFERENCES songs(id) ON DELETE CASCADE, PRIMARY KEY (song_id, user_id));
CREATE TABLE favorites (user_id BIGINT NOT NULL REFERENCES users(id),
  song_id TEXT NOT NULL REFERENCES songs(id) ON DELETE CASCADE, PRIMARY KEY (song_id, user_id));
CREATE INDEX favorites_by_user ON favorites(user_id);
CREATE TABLE comments (id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  song_id TEXT NOT NULL REFERENCES songs(id) ON DELETE CASCADE,
  user_id BIGINT NOT NULL REFERENCES users(id),
  parent_id BIGINT REFERENCES comments(id) ON DELETE CASCADE, reply_to_comment_id BIGINT,
  reply_to_user_id TEXT NOT NULL, reply_to_nickname TEXT NOT NULL, content TEXT NOT NULL,
  status TEXT NOT NULL, ip_location TEXT NOT NULL, created_ms BIGINT NOT NULL);
CREATE INDEX comments_by_song ON comments(song_id, parent_id, status);
CREATE INDEX comments_by_parent ON comments(parent_id);
CREATE INDEX comments_by_reply ON comments(reply_to_comment_id);
CREATE TABLE wishes (id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  title TEXT NOT NULL, author TEXT NOT NULL,
  remark TEXT NOT NULL, status TEXT NOT NULL, review_reason TEXT NOT NULL,
  creator_id BIGINT NOT NULL REFERENCES users(id), song_id TEXT NOT NULL,
  unread INTEGER NOT NULL DEFAULT 0);
CREATE TABLE wish_plus (wish_id BIGINT NOT NULL REFERENCES wishes(id) ON DELETE CASCADE,
  user_id BIGINT NOT NULL REFERENCES users(id), PRIMARY KEY (wish_id, user_id));
CREATE TABLE record_names (name TEXT PRIMARY KEY, outcome TEXT NOT NULL);
CREATE TABLE record_queries (business_id TEXT PRIMARY KEY,
  user_id BIGINT NOT NULL REFERENCES users(id),
  username TEXT NOT NULL, mode BIGINT NOT NULL, outcome TEXT NOT NULL, status TEXT NOT NULL,
  polls BIGINT NOT NULL DEFAULT 0, day TEXT NOT NULL, free INTEGER NOT NULL,
  refunded INTEGER NOT NULL DEFAULT 0);
CREATE INDEX record_queries_by_user ON record_queries(user_id, status);
CREATE TABLE query_usage (user_id BIGINT NOT NULL REFERENCES users(id), day TEXT NOT NULL,
  free_used BIGINT NOT NULL, PRIMARY KEY (user_id, day));
CREATE TABLE reports (id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  user_id BIGINT REFERENCES users(id),
  app_version TEXT NOT NULL, log_count BIGINT NOT NULL, bytes BIGINT NOT NULL,
  received_ms BIGINT NOT NULL, body TEXT NOT NULL DEFAULT '', client TEXT NOT NULL DEFAULT '');
CREATE INDEX reports_by_client ON reports(client, received_ms);
CREATE INDEX reports_by_time ON reports(received_ms);
CREATE TABLE login_failures (key TEXT NOT NULL, at_ms BIGINT NOT NULL);
CREATE INDEX login_failures_by_key ON login_failures(key, at_ms);
CREATE INDEX login_failures_by_time ON login_failures(at_ms);
)sql",
};

// Any number the servers of one database agree on; it names the lock that lets one of them
// migrate at a time.
constexpr const char* kMigrationLock = "SELECT pg_advisory_lock(4711003)";
// Must carry the same number as the lock and run on the same connection, because PostgreSQL ties
// this kind of lock to the session. It is not released by a commit or a rollback, so without this
// statement the session would keep it until it closes and other servers would wait at their start.
constexpr const char* kMigrationUnlock = "SELECT pg_advisory_unlock(4711003)";

// Takes the list by reference to an array, so N is its length and adding an entry is enough to
// raise the known version; there is no separate constant to keep in step. The result is the
// version the database should reach. With three entries, an applied count of 2 returns 3, a count
// of 3 returns 3 and leaves nothing to run, and a count of 4 throws.
template <std::size_t N>
std::size_t known_versions(const char* const (&)[N], std::size_t applied) {
  // Both callers ask this before they run an entry, so a database from a newer server is left with
  // the schema it has.
  if (applied > N) throw std::runtime_error("the database was written by a newer korrin-server");
  return N;
}

// The version is read within the write transaction, so servers starting together on one file
// migrate one after the other.
void migrate_sqlite(SqlConnection& c) {
  // One transaction spans the reading of the version, all pending entries and the new
  // user_version. SQLite undoes schema changes and user_version together with the rest of a
  // transaction, so the file ends up either at the old version or at the newest one, never between
  // them.
  Transaction tx(c);
  std::size_t applied = 0;
  {
    // The inner block ends the statement's life before the schema changes. SQLite refuses some
    // changes, such as dropping a table, while a statement on the same connection is still
    // reading.
    Stmt version(c, "PRAGMA user_version");
    version.step();
    applied = static_cast<std::size_t>(version.i64(0));
  }
  const std::size_t known = known_versions(kSqliteVersions, applied);
  // The entry at index i leads to version i + 1, so the count already applied is also the index of
  // the next one to run. A file at version 1 runs the entries at 1 and 2 and skips the first.
  // Because a finished entry is not run again, editing or reordering one would not reach existing
  // databases; a change has to be a new entry. An entry may hold many statements, so exec has to
  // run the whole text.
  for (std::size_t i = applied; i < known; ++i) c.exec(kSqliteVersions[i]);
  if (applied < known) c.exec("PRAGMA user_version = " + std::to_string(known));
  // Reached also when there was nothing to do, which closes the transaction opened for reading the
  // version.
  tx.commit();
}

// Works in the same steps as the SQLite path but guards them differently: a session lock keeps
// other servers out for the whole run, and each version has a transaction of its own. The lock has
// to be given back on both the normal and the failing way out.
void migrate_postgres(SqlConnection& c) {
  // Waits until another server that is migrating has finished; the version is read after that, so
  // its work is seen and not repeated. The lock also covers the creation of schema_version, since
  // two sessions running CREATE TABLE IF NOT EXISTS at once can still collide in PostgreSQL. It
  // stands before the try because a failure to get the lock leaves nothing to release.
  c.exec(kMigrationLock);
  try {
    // Kept out of the version list, as it has to exist before the first version can be looked up.
    c.exec("CREATE TABLE IF NOT EXISTS schema_version (version BIGINT PRIMARY KEY)");
    std::size_t applied = 0;
    {
      // MAX over an empty table is NULL; COALESCE turns that into 0, so a new database starts with
      // the first entry.
      Stmt version(c, "SELECT COALESCE(MAX(version), 0) FROM schema_version");
      version.step();
      applied = static_cast<std::size_t>(version.i64(0));
    }
    const std::size_t known = known_versions(kPostgresVersions, applied);
    for (std::size_t i = applied; i < known; ++i) {
      // The schema change and the row that records it commit together, which PostgreSQL allows for
      // table definitions too. If a later version fails, the earlier ones stay applied and
      // recorded, and the next start goes on from the failed one. The SQLite path would start
      // again from where it stood before the run.
      Transaction tx(c);
      c.exec(kPostgresVersions[i]);
      // Versions count from 1 while i counts from 0, so the first entry records 1 and the highest
      // row equals the number of entries that ran. The primary key rejects a second record of the
      // same version.
      c.exec("INSERT INTO schema_version (version) VALUES (" + std::to_string(i + 1) + ")");
      tx.commit();
    }
  } catch (...) {
    // Unwinding has already destroyed tx and the statement when this runs. That order matters:
    // PostgreSQL rejects further commands inside a failed transaction, so the unlock depends on
    // the transaction having ended first.
    c.exec(kMigrationUnlock);
    // Passes the original error on, so the caller of migrate learns that the schema is not up to
    // date.
    throw;
  }
  // Placed after the try block, so that an error from the unlock itself does not lead into the
  // handler and a second unlock.
  c.exec(kMigrationUnlock);
}

}  // namespace

// Brings the database to the newest schema this program knows, and does nothing to the tables when
// it is already there, so it can run at each start. It throws when the database is newer or when
// an entry fails.
void migrate(Database& database) {
  // One connection is held for the whole migration and handed down by reference, because the
  // transaction and the PostgreSQL lock belong to the connection that opened them. Leasing again
  // inside the helpers could put the unlock on another session.
  auto connection = database.lease();
  // Any dialect other than Sqlite takes the PostgreSQL path, so a third one would need a branch
  // and a version list of its own.
  if (database.dialect() == Dialect::Sqlite) {
    migrate_sqlite(*connection);
  } else {
    migrate_postgres(*connection);
  }
}

}  // namespace korrin::server
