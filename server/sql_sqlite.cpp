// The SQLite connection: one per database file, as SQLite has one writer at a time anyway.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <stdexcept>

#include "sql.h"

namespace korrin::server {
namespace {

[[noreturn]] void fail(sqlite3* db, const char* what) {
  throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

// Makes the database file for its owner only before SQLite opens it (SQLite gives its journal
// files the database's mode), and narrows the files an earlier version left readable to all:
// they hold the token secret, password hashes and reports.
void restrict_to_owner(const std::string& path) {
  if (path.empty() || path == ":memory:") return;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;  // SQLite's own open says why
  ::fchmod(fd, 0600);
  ::close(fd);
  for (const char* suffix : {"-wal", "-shm", "-journal"}) ::chmod((path + suffix).c_str(), 0600);
}

// "$1" is written "?1" in SQLite.
std::string numbered_parameters(const std::string& sql) {
  std::string out = sql;
  for (std::size_t i = 0; i + 1 < out.size(); ++i) {
    if (out[i] == '$' && std::isdigit(static_cast<unsigned char>(out[i + 1]))) out[i] = '?';
  }
  return out;
}

class SqliteCursor final : public Cursor {
 public:
  SqliteCursor(sqlite3* db, const std::string& sql) : db_(db) {
    if (sqlite3_prepare_v3(db, numbered_parameters(sql).c_str(), -1, SQLITE_PREPARE_PERSISTENT,
                           &stmt_, nullptr) != SQLITE_OK) {
      fail(db, "prepare");
    }
  }
  ~SqliteCursor() override { sqlite3_finalize(stmt_); }
  SqliteCursor(const SqliteCursor&) = delete;
  SqliteCursor& operator=(const SqliteCursor&) = delete;

  void bind_null(int i) override { sqlite3_bind_null(stmt_, i); }
  void bind_i64(int i, std::int64_t v) override { sqlite3_bind_int64(stmt_, i, v); }
  void bind_real(int i, double v) override { sqlite3_bind_double(stmt_, i, v); }
  void bind_text(int i, std::string_view v) override {
    sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
  }
  void bind_blob(int i, std::span<const std::uint8_t> v) override {
    // An empty file is an empty blob, not NULL (which a null pointer would bind).
    if (v.empty()) {
      sqlite3_bind_zeroblob(stmt_, i, 0);
      return;
    }
    sqlite3_bind_blob(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
  }
  bool step() override {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) fail(db_, "step");
    changes_ = sqlite3_changes64(db_);
    return false;
  }
  void reset() override {
    sqlite3_reset(stmt_);
    changes_ = -1;
  }
  void clear() override {
    reset();
    sqlite3_clear_bindings(stmt_);
  }
  bool null(int c) override { return sqlite3_column_type(stmt_, c) == SQLITE_NULL; }
  std::int64_t i64(int c) override { return sqlite3_column_int64(stmt_, c); }
  double real(int c) override { return sqlite3_column_double(stmt_, c); }
  std::string text(int c) override {
    const auto* p = sqlite3_column_text(stmt_, c);
    return p ? std::string(reinterpret_cast<const char*>(p),
                           static_cast<std::size_t>(sqlite3_column_bytes(stmt_, c)))
             : std::string();
  }
  Blob blob(int c) override {
    const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, c));
    return p ? Blob(p, p + sqlite3_column_bytes(stmt_, c)) : Blob();
  }
  int columns() override { return sqlite3_column_count(stmt_); }
  std::string column_name(int c) override { return sqlite3_column_name(stmt_, c); }
  ColumnKind kind(int c) override {
    switch (sqlite3_column_type(stmt_, c)) {
      case SQLITE_INTEGER:
        return ColumnKind::Integer;
      case SQLITE_FLOAT:
        return ColumnKind::Real;
      case SQLITE_TEXT:
        return ColumnKind::Text;
      case SQLITE_BLOB:
        return ColumnKind::Bytes;
      default:
        return ColumnKind::Null;
    }
  }
  // A statement that returns rows (RETURNING) has made its change by its first step.
  std::int64_t changes() override { return changes_ >= 0 ? changes_ : sqlite3_changes64(db_); }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
  std::int64_t changes_ = -1;
};

class SqliteConnection final : public SqlConnection {
 public:
  explicit SqliteConnection(const std::string& path) {
    restrict_to_owner(path);
    if (sqlite3_open_v2(path.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
      const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw std::runtime_error("cannot open " + path + ": " + why);
    }
    sqlite3_busy_timeout(db_, 5000);
    exec("PRAGMA journal_mode = WAL");
    exec("PRAGMA synchronous = NORMAL");
    exec("PRAGMA foreign_keys = ON");
  }
  ~SqliteConnection() override {
    drop_statements();
    sqlite3_close(db_);
  }
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  Dialect dialect() const override { return Dialect::Sqlite; }
  void exec(const std::string& sql) override {
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) fail(db_, "exec");
  }
  void begin() override { exec("BEGIN IMMEDIATE"); }
  void commit() override { exec("COMMIT"); }
  void rollback() noexcept override { sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr); }
  // Only this process writes through this connection, so its change count is the generation.
  std::uint64_t generation() override {
    return static_cast<std::uint64_t>(sqlite3_total_changes64(db_));
  }

 protected:
  std::unique_ptr<Cursor> prepare(const std::string& sql) override {
    return std::make_unique<SqliteCursor>(db_, sql);
  }

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace

std::unique_ptr<Database> open_sqlite(const std::string& path) {
  std::vector<std::unique_ptr<SqlConnection>> connections;
  connections.push_back(std::make_unique<SqliteConnection>(path));
  return std::make_unique<Database>(Dialect::Sqlite, std::move(connections));
}

}  // namespace korrin::server
