/*
 * Runs the SQL for users, tokens, login states and failed sign-ins, and keeps the token secret in
 * the meta table. Each method leases a connection from db_ and binds its arguments as statement
 * parameters; add_login_state and purge_accounts also group their statements in a Transaction.
 * Steps that may succeed only once are conditional UPDATEs, and the changed row count tells the
 * caller whether it was the one that succeeded. A login state passes through add_login_state,
 * approve_login and deliver_login in that order, while tokens are linked through parent_jti, which
 * revoke_token follows in both directions.
 */
#include <sodium.h>

#include "storage.h"

namespace korrin::server {
namespace {

const char* kind_name(TokenKind kind) { return kind == TokenKind::Desk ? "desk" : "site"; }

// read_user takes these columns by position, so a change in their order must be made there too.
// The trailing space lets callers append their WHERE clause directly.
constexpr const char* kUserColumns =
    "SELECT id, ssid, account, nickname, avatar_path, password_hash, ip_location, balance, "
    "social_restricted, record_scope, autoplay_accepted FROM users ";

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

}  // namespace

Blob AccountStore::token_secret() {
  Blob secret(32);
  randombytes_buf(secret.data(), secret.size());
  auto c = db_.lease();
  // Servers starting together each offer one; the first stored is everyone's.
  Stmt(*c, "INSERT INTO meta (key, value) VALUES ('token_secret', $1) ON CONFLICT (key) DO NOTHING")
      .bind(1, secret)
      .run();
  // Read back instead of returning the local bytes: when a secret was already stored, the insert
  // did nothing and the fresh random bytes match no stored value.
  Stmt get(*c, "SELECT value FROM meta WHERE key = 'token_secret'");
  get.step();
  return get.blob(0);
}

std::int64_t AccountStore::add_user(const NewUser& u) {
  auto c = db_.lease();
  // RETURNING delivers the new id as a result row, so the insert is executed with step() and the
  // id read from column 0.
  Stmt s(*c,
         "INSERT INTO users (ssid, account, nickname, avatar_path, password_hash, ip_location, "
         "balance, social_restricted, record_scope) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9) "
         "RETURNING id");
  s.bind(1, u.ssid)
      .bind(2, u.account)
      .bind(3, u.nickname)
      .bind(4, u.avatar_path)
      .bind(5, u.password_hash)
      .bind(6, u.ip_location)
      .bind(7, u.balance)
      .bind(8, u.social_restricted)
      .bind(9, u.record_scope)
      .step();
  return s.i64(0);
}

std::optional<User> AccountStore::user_by_id(std::int64_t id) {
  auto c = db_.lease();
  Stmt s(*c, std::string(kUserColumns) + "WHERE id = $1");
  s.bind(1, id);
  if (!s.step()) return std::nullopt;
  return read_user(s);
}

std::optional<User> AccountStore::user_by_account(const std::string& account) {
  auto c = db_.lease();
  Stmt s(*c, std::string(kUserColumns) + "WHERE account = $1");
  s.bind(1, account);
  if (!s.step()) return std::nullopt;
  return read_user(s);
}

void AccountStore::set_autoplay_accepted(std::int64_t user_id, bool accepted) {
  auto c = db_.lease();
  Stmt(*c, "UPDATE users SET autoplay_accepted = $2 WHERE id = $1")
      .bind(1, user_id)
      .bind(2, accepted)
      .run();
}

// An empty parent is stored as NULL, which equals nothing in the joins of revoke_token, so the
// token starts a chain of its own. The revoked and renewed fields of the record are not written.
void AccountStore::add_token(const TokenRecord& t, const std::string& parent_jti) {
  auto c = db_.lease();
  Stmt(*c,
       "INSERT INTO tokens (jti, user_id, kind, parent_jti, expires_ms) "
       "VALUES ($1, $2, $3, NULLIF($4, ''), $5)")
      .bind(1, t.jti)
      .bind(2, t.user_id)
      .bind(3, kind_name(t.kind))
      .bind(4, parent_jti)
      .bind(5, t.expires_ms)
      .run();
}

std::optional<TokenRecord> AccountStore::token(const std::string& jti) {
  auto c = db_.lease();
  Stmt s(*c, "SELECT jti, user_id, kind, expires_ms, revoked, renewed FROM tokens WHERE jti = $1");
  s.bind(1, jti);
  if (!s.step()) return std::nullopt;
  TokenRecord t;
  t.jti = s.text(0);
  t.user_id = s.i64(1);
  t.kind = s.text(2) == "desk" ? TokenKind::Desk : TokenKind::Site;
  t.expires_ms = s.i64(3);
  t.revoked = s.flag(4);
  t.renewed = s.flag(5);
  return t;
}

// True only for the call that flips renewed from 0 to 1; a repeat or an unknown jti changes no row
// and gives false. The expiry can only move earlier: with 5000 stored, passing 3000 leaves 3000,
// while passing 9000 keeps 5000.
bool AccountStore::mark_renewed(const std::string& jti, std::int64_t expires_ms) {
  auto c = db_.lease();
  Stmt s(*c,
         "UPDATE tokens SET renewed = 1, "
         "expires_ms = CASE WHEN expires_ms < $2 THEN expires_ms ELSE $2 END "
         "WHERE jti = $1 AND renewed = 0");
  s.bind(1, jti).bind(2, expires_ms).run();
  return s.changes() == 1;
}

// Say desk token A was renewed to B and B to C, and site token S was issued under A. Revoking B
// collects the ancestors B and A, then walks down to C and S, so all four are revoked. A site
// token finds no ancestors because of the kind test, so its desk token stays valid. UNION drops
// rows already found, which also ends the recursion.
void AccountStore::revoke_token(const std::string& jti) {
  auto c = db_.lease();
  // A desk token's ancestors are the desk tokens it was renewed from; the chain is all of them
  // and everything issued under any of them.
  Stmt(*c,
       "WITH RECURSIVE ancestors(jti, parent) AS ("
       "  SELECT jti, parent_jti FROM tokens WHERE jti = $1 AND kind = 'desk' "
       "  UNION SELECT t.jti, t.parent_jti FROM tokens t JOIN ancestors a ON t.jti = a.parent), "
       "chain(jti) AS (SELECT CAST($1 AS TEXT) UNION SELECT jti FROM ancestors "
       "  UNION SELECT t.jti FROM tokens t JOIN chain c ON t.parent_jti = c.jti) "
       "UPDATE tokens SET revoked = 1 WHERE jti IN (SELECT jti FROM chain)")
      .bind(1, jti)
      .run();
}

// Unlike mark_renewed, this sets the expiry as given, so it can lengthen a token's life as well.
void AccountStore::set_token_expiry(const std::string& jti, std::int64_t expires_ms) {
  auto c = db_.lease();
  Stmt(*c, "UPDATE tokens SET expires_ms = $2 WHERE jti = $1")
      .bind(1, jti)
      .bind(2, expires_ms)
      .run();
}

std::vector<std::string> AccountStore::token_ids(std::int64_t user_id,
                                                 std::optional<TokenKind> kind) {
  auto c = db_.lease();
  // A user_id of 0 and an empty kind each switch off their half of the filter. Revoked and expired
  // tokens are listed too.
  Stmt s(*c, "SELECT jti FROM tokens WHERE ($1 = 0 OR user_id = $1) AND ($2 = '' OR kind = $2)");
  s.bind(1, user_id).bind(2, kind ? kind_name(*kind) : "");
  std::vector<std::string> out;
  while (s.step()) out.push_back(s.text(0));
  return out;
}

QuotaOutcome AccountStore::add_login_state(const LoginState& st, const std::string& client,
                                           std::int64_t now_ms, const Quota& quota) {
  auto c = db_.lease();
  Transaction tx(*c);
  // Taken before counting, so that two calls cannot both count a free place and then both insert.
  hold_lock(*c, "login_states");
  Stmt mine(*c, "SELECT COUNT(*) FROM login_states WHERE client = $1 AND expires_ms > $2");
  mine.bind(1, client).bind(2, now_ms).step();
  // With per_client at 3, a client holding two live states gets a third and is then refused. This
  // test comes first, so a client at its own limit gets ClientLimit even when the total is also
  // reached.
  if (mine.i64(0) >= quota.per_client) return QuotaOutcome::ClientLimit;
  Stmt all(*c, "SELECT COUNT(*) FROM login_states WHERE expires_ms > $1");
  all.bind(1, now_ms).step();
  if (all.i64(0) >= quota.total) return QuotaOutcome::Full;
  Stmt(*c,
       "INSERT INTO login_states (state, short_code, code, client, expires_ms) "
       "VALUES ($1, $2, $3, $4, $5)")
      .bind(1, st.state)
      .bind(2, st.short_code)
      .bind(3, st.code)
      .bind(4, client)
      .bind(5, st.expires_ms)
      .run();
  tx.commit();
  return QuotaOutcome::Kept;
}

std::optional<LoginState> AccountStore::login_state(const std::string& state) {
  auto c = db_.lease();
  Stmt s(*c,
         "SELECT state, short_code, code, expires_ms, user_id, delivered FROM login_states "
         "WHERE state = $1");
  s.bind(1, state);
  if (!s.step()) return std::nullopt;
  // Filled by position, so the SELECT list must follow the field order of LoginState.
  return LoginState{s.text(0), s.text(1), s.text(2), s.i64(3), s.opt_i64(4), s.flag(5)};
}

// Expiry is not looked at here; approve_login tests it when the state is used.
std::optional<std::string> AccountStore::state_for_short_code(const std::string& code) {
  auto c = db_.lease();
  Stmt s(*c, "SELECT state FROM login_states WHERE short_code = $1");
  s.bind(1, code);
  if (!s.step()) return std::nullopt;
  return s.text(0);
}

// The first approval wins: once user_id is set, a later call cannot replace it. False covers an
// unknown, expired or already approved state alike.
bool AccountStore::approve_login(const std::string& state, std::int64_t user_id,
                                 std::int64_t now_ms) {
  auto c = db_.lease();
  Stmt s(*c,
         "UPDATE login_states SET user_id = $2 WHERE state = $1 AND user_id IS NULL "
         "AND expires_ms > $3");
  s.bind(1, state).bind(2, user_id).bind(3, now_ms).run();
  return s.changes() == 1;
}

// Test and change are one statement, so of several simultaneous calls just one gets true. A state
// nobody has approved also gives false and stays undelivered.
bool AccountStore::deliver_login(const std::string& state) {
  auto c = db_.lease();
  Stmt s(*c,
         "UPDATE login_states SET delivered = 1 WHERE state = $1 AND delivered = 0 "
         "AND user_id IS NOT NULL");
  s.bind(1, state).run();
  return s.changes() == 1;
}

// The aggregate yields one row even without matches, and COALESCE turns the missing maximum into
// 0. Failures at exactly since_ms are left out: with times 100, 200 and 300 and since_ms 100, the
// result is count 2, last 300.
Failures AccountStore::login_failures(const std::string& key, std::int64_t since_ms) {
  auto c = db_.lease();
  Stmt s(*c,
         "SELECT COUNT(*), COALESCE(MAX(at_ms), 0) FROM login_failures WHERE key = $1 AND at_ms > "
         "$2");
  s.bind(1, key).bind(2, since_ms).step();
  return {s.i64(0), s.i64(1)};
}

void AccountStore::add_login_failure(const std::string& key, std::int64_t at_ms) {
  auto c = db_.lease();
  Stmt(*c, "INSERT INTO login_failures (key, at_ms) VALUES ($1, $2)")
      .bind(1, key)
      .bind(2, at_ms)
      .run();
}

void AccountStore::clear_login_failures(const std::string& key) {
  auto c = db_.lease();
  Stmt(*c, "DELETE FROM login_failures WHERE key = $1").bind(1, key).run();
}

// Login states go by when they expired, failures by when they happened; rows exactly at the limit
// stay. The reports_ms limit is not used here.
void AccountStore::purge_accounts(const Expiry& expiry) {
  auto c = db_.lease();
  Transaction tx(*c);
  Stmt(*c, "DELETE FROM login_states WHERE expires_ms < $1").bind(1, expiry.login_states_ms).run();
  Stmt(*c, "DELETE FROM login_failures WHERE at_ms < $1").bind(1, expiry.failures_ms).run();
  tx.commit();
}

}  // namespace korrin::server
