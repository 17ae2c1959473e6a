#pragma once
// The seam between the kinds of data the server keeps and the database that keeps them. Each kind
// of data (songs, comments, ...) writes its logic once against these classes; where SQLite and
// PostgreSQL spell a statement differently, the two texts stand side by side (`Sql`).
// Parameters are written $1, $2, ... in both dialects.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace korrin::server {

using Blob = std::vector<std::uint8_t>;

enum class Dialect { Sqlite, Postgres };

enum class ColumnKind { Null, Integer, Real, Text, Bytes };

// One statement of one connection: bind by position (from 1), step through rows, read columns
// (from 0).
class Cursor {
 public:
  virtual ~Cursor() = default;
  virtual void bind_null(int i) = 0;
  virtual void bind_i64(int i, std::int64_t v) = 0;
  virtual void bind_real(int i, double v) = 0;
  virtual void bind_text(int i, std::string_view v) = 0;
  virtual void bind_blob(int i, std::span<const std::uint8_t> v) = 0;
  // True while a row is available; the first step runs the statement.
  virtual bool step() = 0;
  // Makes the statement ready to run again; bindings stay until bound anew.
  virtual void reset() = 0;
  // Ready for the next user: no bindings, no rows.
  virtual void clear() = 0;
  virtual bool null(int c) = 0;
  virtual std::int64_t i64(int c) = 0;
  virtual double real(int c) = 0;
  virtual std::string text(int c) = 0;
  virtual Blob blob(int c) = 0;
  // Rows the last run inserted, changed or deleted.
  virtual std::int64_t changes() = 0;
  // What a row holds, for copying rows of any table (see migrate_data.h).
  virtual int columns() = 0;
  virtual std::string column_name(int c) = 0;
  virtual ColumnKind kind(int c) = 0;
};

// One connection, used by one thread at a time. Statements are prepared once and reused:
// preparing is a good part of what a short query costs. A statement is taken out while in use,
// so a nested use of the same text prepares a second one.
class SqlConnection {
 public:
  virtual ~SqlConnection() = default;
  virtual Dialect dialect() const = 0;
  virtual void exec(const std::string& sql) = 0;
  // BEGIN in a way that holds the write lock (SQLite) or a plain BEGIN (PostgreSQL).
  virtual void begin() = 0;
  virtual void commit() = 0;
  virtual void rollback() noexcept = 0;
  // Moves on with every committed change made through any connection to the same data that this
  // connection can know of (see Database::generation).
  virtual std::uint64_t generation() = 0;

  std::unique_ptr<Cursor> take(const std::string& sql);
  void give_back(const std::string& sql, std::unique_ptr<Cursor> cursor);

 protected:
  virtual std::unique_ptr<Cursor> prepare(const std::string& sql) = 0;
  // Statements end before their connection closes, so a derived connection drops them first.
  void drop_statements() { idle_.clear(); }

 private:
  std::unordered_map<std::string, std::unique_ptr<Cursor>> idle_;
};

// A statement written for both dialects.
struct Sql {
  const char* sqlite;
  const char* postgres;
};

class Stmt {
 public:
  Stmt(SqlConnection& connection, std::string sql);
  Stmt(SqlConnection& connection, const Sql& sql);
  ~Stmt();
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;

  Stmt& bind(int i, std::int64_t v) {
    cursor_->bind_i64(i, v);
    return *this;
  }
  Stmt& bind(int i, int v) { return bind(i, std::int64_t{v}); }
  Stmt& bind(int i, bool v) { return bind(i, std::int64_t{v ? 1 : 0}); }
  Stmt& bind(int i, double v) {
    cursor_->bind_real(i, v);
    return *this;
  }
  Stmt& bind(int i, const std::string& v) {
    cursor_->bind_text(i, v);
    return *this;
  }
  Stmt& bind(int i, const char* v) {
    cursor_->bind_text(i, v);
    return *this;
  }
  Stmt& bind(int i, const Blob& v) {
    cursor_->bind_blob(i, v);
    return *this;
  }
  template <class T>
  Stmt& bind(int i, const std::optional<T>& v) {
    if (v) return bind(i, *v);
    cursor_->bind_null(i);
    return *this;
  }

  bool step() { return cursor_->step(); }
  void run() { step(); }
  void reset() { cursor_->reset(); }
  std::int64_t changes() { return cursor_->changes(); }

  std::int64_t i64(int c) { return cursor_->i64(c); }
  bool flag(int c) { return cursor_->i64(c) != 0; }
  double real(int c) { return cursor_->real(c); }
  bool null(int c) { return cursor_->null(c); }
  std::optional<std::int64_t> opt_i64(int c) {
    return null(c) ? std::nullopt : std::optional<std::int64_t>(i64(c));
  }
  std::string text(int c) { return cursor_->text(c); }
  Blob blob(int c) { return cursor_->blob(c); }
  int columns() { return cursor_->columns(); }
  std::string column_name(int c) { return cursor_->column_name(c); }
  ColumnKind kind(int c) { return cursor_->kind(c); }

 private:
  SqlConnection& connection_;
  std::string sql_;
  std::unique_ptr<Cursor> cursor_;
};

// Commits at the end of the scope unless an exception or an early return leaves it first.
class Transaction {
 public:
  explicit Transaction(SqlConnection& connection) : connection_(connection) { connection.begin(); }
  ~Transaction() {
    if (!done_) connection_.rollback();
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void commit() {
    connection_.commit();
    done_ = true;
  }

 private:
  SqlConnection& connection_;
  bool done_ = false;
};

// Within a transaction, waits until no other transaction of any server holds the lock `name`;
// for checks that count rows before adding one (quotas). A SQLite write transaction excludes
// every other writer already.
void hold_lock(SqlConnection& connection, const std::string& name);

// A LIKE pattern that finds `text` anywhere, with the pattern characters escaped by "\".
std::string contains_pattern(const std::string& text);

// The connections to one database. A lease lends one connection to one thread until it ends.
class Database {
 public:
  Database(Dialect dialect, std::vector<std::unique_ptr<SqlConnection>> connections);
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  class Lease {
   public:
    Lease(Database& database, SqlConnection& connection)
        : database_(&database), connection_(&connection) {}
    ~Lease() {
      if (database_) database_->release(*connection_);
    }
    Lease(Lease&& other) noexcept
        : database_(std::exchange(other.database_, nullptr)), connection_(other.connection_) {}
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    Lease& operator=(Lease&&) = delete;
    SqlConnection& operator*() const { return *connection_; }
    SqlConnection* operator->() const { return connection_; }

   private:
    Database* database_;
    SqlConnection* connection_;
  };

  Dialect dialect() const { return dialect_; }
  Lease lease();
  // Moves on with every change committed through any server, so an answer built from the data can
  // be kept while it stays the same.
  std::uint64_t generation() { return (*lease()).generation(); }

 private:
  void release(SqlConnection& connection);
  Dialect dialect_;
  std::vector<std::unique_ptr<SqlConnection>> connections_;
  std::mutex mutex_;
  std::condition_variable returned_;
  std::vector<SqlConnection*> idle_;
};

// Opens the database a --database address names: a file path or "sqlite:PATH" (SQLite), or a
// "postgresql://" or "postgres://" address. Throws with the reason when it cannot.
std::unique_ptr<Database> open_database(const std::string& address);

std::unique_ptr<Database> open_sqlite(const std::string& path);
std::unique_ptr<Database> open_postgres(const std::string& url, int connections);

// Brings the schema up to date (see schema.cpp); one server at a time.
void migrate(Database& database);

}  // namespace korrin::server
