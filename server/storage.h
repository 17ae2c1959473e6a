#pragma once
// Everything korrin-server keeps, behind one interface: every SQL statement of the server lives
// in storage.cpp, so another database can replace SQLite by reimplementing this class alone.
// All methods are safe to call from any thread; each one is a single transaction.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace korrin::server {

class Statements;

using Blob = std::vector<std::uint8_t>;

struct User {
  std::int64_t id = 0;
  std::string ssid, account, nickname, avatar_path, password_hash, ip_location;
  std::int64_t balance = 0;
  bool social_restricted = false;
  bool record_scope = true;
  bool autoplay_accepted = false;
};

struct NewUser {
  std::string ssid, account, nickname, avatar_path, password_hash, ip_location;
  std::int64_t balance = 0;
  bool social_restricted = false;
  bool record_scope = true;
};

enum class TokenKind { Desk, Site };

struct TokenRecord {
  std::string jti;
  std::int64_t user_id = 0;
  TokenKind kind = TokenKind::Desk;
  std::int64_t expires_ms = 0;
  bool revoked = false;
  bool renewed = false;
};

struct LoginState {
  std::string state, short_code;
  std::string code;  // shown by the program and on the form, for the player to compare
  std::int64_t expires_ms = 0;
  std::optional<std::int64_t> user_id;  // set once the account owner approved it
  bool delivered = false;
};

struct Song {
  std::string id;
  std::optional<std::int64_t> owner_id;
  std::string title, description, tags_json = "[]", version, difficulty;
  std::int64_t duration_ms = 0;
  double bpm = 0;
  std::int64_t created_ms = 0;
  std::optional<std::int64_t> published_ms;
  std::string author_name, author_avatar, cover_path, category_codes_json = "[]";
  std::string review_status = "approved", song_status = "published";
  bool official = false;
  std::int64_t use_count = 0, like_count = 0, favorite_count = 0, comment_count = 0;
  bool liked = false, favorited = false;  // for the caller
  std::optional<std::int64_t> review_due_ms;
};

struct SongQuery {
  std::int64_t viewer_id = 0;
  std::int64_t page = 1, limit = 20;
  std::string sort;                       // "", "hot", "plays" or "time"
  std::vector<std::string> difficulties;  // empty: any
  bool favorites = false, official = false;
  std::string text;  // matched against title, author and tags
};

struct SongPage {
  std::vector<Song> items;
  std::int64_t total = 0;
};

struct Comment {
  std::int64_t id = 0;
  std::string song_id;
  std::int64_t user_id = 0;
  std::string user_ssid, user_nickname, user_avatar, ip_location;
  std::optional<std::int64_t> parent_id, reply_to_comment_id;
  std::string reply_to_user_id, reply_to_nickname, content, status = "active";
  std::int64_t created_ms = 0;
  std::int64_t reply_count = 0;
  std::vector<Comment> replies;
};

struct NewComment {
  std::string song_id;
  std::int64_t user_id = 0;
  std::optional<std::int64_t> parent_id, reply_to_comment_id;
  std::string reply_to_user_id, reply_to_nickname, content, status = "active", ip_location;
  std::int64_t created_ms = 0;
};

struct CommentPage {
  std::vector<Comment> list;
  std::int64_t total = 0;
};

enum class DeleteOutcome { Deleted, NotFound, Foreign };

struct Wish {
  std::int64_t id = 0;
  std::string title, author, remark, status = "pending", review_reason, creator_nickname;
  std::int64_t creator_id = 0;
  std::string song_id;
  std::int64_t plus_count = 0;
  bool plused = false, unread = false;
};

struct NewWish {
  std::string title, author, remark, status = "pending", review_reason, song_id;
  std::int64_t creator_id = 0;
  bool unread = false;
  std::vector<std::int64_t> plus_by;
};

enum class WishList { Open, Completed, Mine };

enum class PlusOutcome { Added, NotFound, NotOpen, Own, Already };

struct RecordQuery {
  std::string business_id, username, outcome, status;
  std::int64_t user_id = 0, mode = 1, polls = 0;
  std::string day;  // the day whose free allowance or balance paid for it
  bool free = false, refunded = false;
  bool refunded_now = false;  // set by the poll that refunded it
};

enum class QueryStart { Started, InProgress, NoPoints };

struct QueryStartResult {
  QueryStart outcome = QueryStart::Started;
  bool free = false;
};

// What one client may start within a window of time, and what everyone together may hold.
struct Quota {
  std::int64_t window_ms = 0;
  std::int64_t per_client = 0;  // rows per client within the window
  std::int64_t per_client_bytes = 0;
  std::int64_t total = 0;  // rows kept in all
  std::int64_t total_bytes = 0;
};

enum class QuotaOutcome { Kept, ClientLimit, Full };

// Failed sign-ins under one key since a time.
struct Failures {
  std::int64_t count = 0;
  std::int64_t last_ms = 0;
};

// What housekeeping removes: rows from before these times.
struct Expiry {
  std::int64_t login_states_ms = 0;  // login states that expired before it
  std::int64_t reports_ms = 0;
  std::int64_t failures_ms = 0;
};

struct Report {
  std::optional<std::int64_t> user_id;  // none for a report sent without signing in
  std::string app_version;
  std::int64_t log_count = 0, bytes = 0, received_ms = 0;
  std::string body;  // the JSON text as received
};

struct Asset {
  std::string content_type;
  Blob data;
};

class Storage {
 public:
  // Opens (creating when absent) the database and brings its schema up to date. The database and
  // its journal files are readable by their owner only: they hold the token secret, password
  // hashes and reports.
  explicit Storage(const std::string& path);
  ~Storage();
  Storage(const Storage&) = delete;
  Storage& operator=(const Storage&) = delete;

  // The per-database secret that signs tokens, made on first use.
  Blob token_secret();
  bool is_empty();
  // Moves on with every row written, so answers built from the data can be kept until then.
  std::uint64_t generation();

  // Documents: small JSON texts the seed writes and the services read (home cards, maps, ...).
  void put_document(const std::string& name, const std::string& json);
  std::optional<std::string> document(const std::string& name);

  void put_asset(const std::string& origin, const std::string& path, const Asset& asset);
  std::optional<Asset> asset(const std::string& origin, const std::string& path);

  std::int64_t add_user(const NewUser& user);
  std::optional<User> user_by_id(std::int64_t id);
  std::optional<User> user_by_account(const std::string& account);
  void set_autoplay_accepted(std::int64_t user_id, bool accepted);

  // A token and its parent: the desk token a site token was issued under, the desk token a desk
  // token renews, or "" for a desk token of a new sign-in.
  void add_token(const TokenRecord& token, const std::string& parent_jti);
  std::optional<TokenRecord> token(const std::string& jti);
  // Marks a desk token as renewed and shortens its life to at most `expires_ms`.
  void mark_renewed(const std::string& jti, std::int64_t expires_ms);
  // Revokes a token. A desk token takes with it the whole chain it belongs to: the tokens it was
  // renewed from, those renewed from it, and every site token issued under any of them.
  void revoke_token(const std::string& jti);
  void set_token_expiry(const std::string& jti, std::int64_t expires_ms);
  // Every token of one kind (or all kinds) of one user, or of everybody when user_id is 0.
  std::vector<std::string> token_ids(std::int64_t user_id, std::optional<TokenKind> kind);

  // Keeps a new login state of `client` unless the client or everyone holds too many live ones
  // (only per_client and total of the quota count; live ones expire after `now_ms`).
  QuotaOutcome add_login_state(const LoginState& state, const std::string& client,
                               std::int64_t now_ms, const Quota& quota);
  std::optional<LoginState> login_state(const std::string& state);
  std::optional<std::string> state_for_short_code(const std::string& code);
  bool approve_login(const std::string& state, std::int64_t user_id, std::int64_t now_ms);
  // Marks an approved state delivered; false when it was delivered before.
  bool deliver_login(const std::string& state);

  void add_song(const Song& song, const Blob& midi);
  SongPage songs(const SongQuery& query);
  SongPage songs_of_owner(std::int64_t owner_id, std::int64_t page, std::int64_t limit);
  std::optional<Song> song(const std::string& id, std::int64_t viewer_id);
  std::optional<Blob> song_midi(const std::string& id);
  std::optional<std::int64_t> count_play(const std::string& id);
  // Toggles the caller's like or favourite; the new state and count, or nothing for no song.
  std::optional<std::pair<bool, std::int64_t>> toggle_like(const std::string& id,
                                                           std::int64_t user);
  std::optional<std::pair<bool, std::int64_t>> toggle_favorite(const std::string& id,
                                                               std::int64_t user);
  // Stores the new cover picture and points the song at it; the picture it replaces is removed
  // unless another song shows it too. False when there is no such song.
  bool replace_cover(const std::string& id, const std::string& cover_path, const Asset& cover);
  bool set_review(const std::string& id, const std::string& review_status, std::int64_t now_ms);
  // Approves the uploads whose automatic review is due.
  int review_due_uploads(std::int64_t now_ms);

  std::int64_t add_comment(const NewComment& comment);
  CommentPage comments(const std::string& song_id, std::optional<std::int64_t> parent_id,
                       std::int64_t viewer_id, std::int64_t page, std::int64_t limit);
  std::optional<Comment> comment(std::int64_t id);
  DeleteOutcome delete_comment(std::int64_t id, std::int64_t user_id);

  std::int64_t add_wish(const NewWish& wish);
  std::pair<std::vector<Wish>, std::int64_t> wishes(WishList list, std::int64_t viewer_id,
                                                    const std::string& text, std::int64_t page,
                                                    std::int64_t limit);
  std::optional<Wish> wish(std::int64_t id, std::int64_t viewer_id);
  PlusOutcome plus_wish(std::int64_t id, std::int64_t user_id);
  std::int64_t unread_wishes(std::int64_t user_id);
  void mark_wishes_read(std::int64_t user_id);

  void add_record_name(const std::string& name, const std::string& outcome);
  // Starts a record query: 5 free ones a day, then one point each; one at a time per user.
  QueryStartResult start_record_query(const RecordQuery& query, int free_per_day);
  std::optional<RecordQuery> record_query(const std::string& business_id);
  std::string record_outcome(const std::string& name);
  // Counts one status poll; moves the query to `status` and refunds once when asked to.
  RecordQuery advance_record_query(const std::string& business_id, const std::string& status,
                                   bool refund);
  int free_queries_used(std::int64_t user_id, const std::string& day);

  // Keeps a report of `client` within the quota.
  QuotaOutcome add_report(const Report& report, const std::string& client, const Quota& quota);
  std::vector<Report> reports();

  Failures login_failures(const std::string& key, std::int64_t since_ms);
  void add_login_failure(const std::string& key, std::int64_t at_ms);
  void clear_login_failures(const std::string& key);

  void purge(const Expiry& expiry);

 private:
  void migrate();
  std::mutex mutex_;
  sqlite3* db_ = nullptr;
  std::unique_ptr<Statements> statements_;
};

}  // namespace korrin::server
