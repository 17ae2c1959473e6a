/*
 * Gives each database connection a store of prepared statements and lends whole connections to
 * threads from a pool. A Stmt takes its cursor from the connection when built and hands it back
 * when destroyed; Database::lease() and release() do the same with connections under mutex_.
 * open_database() picks the backend from the address.
 */
#include "sql.h"

#include <stdexcept>

namespace korrin::server {

std::unique_ptr<Cursor> SqlConnection::take(const std::string& sql) {
  if (const auto it = idle_.find(sql); it != idle_.end()) {
    auto cursor = std::move(it->second);
    idle_.erase(it);
    return cursor;
  }
  return prepare(sql);
}

void SqlConnection::give_back(const std::string& sql, std::unique_ptr<Cursor> cursor) {
  cursor->clear();
  idle_.try_emplace(sql, std::move(cursor));  // a nested second copy ends here
}

Stmt::Stmt(SqlConnection& connection, std::string sql)
    : connection_(connection), sql_(std::move(sql)), cursor_(connection.take(sql_)) {}

Stmt::Stmt(SqlConnection& connection, const Sql& sql)
    : Stmt(connection, connection.dialect() == Dialect::Sqlite ? sql.sqlite : sql.postgres) {}

Stmt::~Stmt() { connection_.give_back(sql_, std::move(cursor_)); }

void hold_lock(SqlConnection& connection, const std::string& name) {
  if (connection.dialect() == Dialect::Sqlite) return;
  // PostgreSQL drops this lock by itself when the transaction ends, so no unlock follows.
  Stmt(connection, "SELECT pg_advisory_xact_lock(hashtext($1))").bind(1, name).run();
}

std::string contains_pattern(const std::string& text) {
  std::string out = "%";
  for (char c : text) {
    if (c == '%' || c == '_' || c == '\\') out += '\\';
    out += c;
  }
  return out + "%";
}

Database::Database(Dialect dialect, std::vector<std::unique_ptr<SqlConnection>> connections)
    : dialect_(dialect), connections_(std::move(connections)) {
  for (auto& c : connections_) idle_.push_back(c.get());
}

Database::Lease Database::lease() {
  std::unique_lock lock(mutex_);
  // SQLite's pool holds one connection, so a thread must not ask for a second lease while it holds
  // one.
  returned_.wait(lock, [this] { return !idle_.empty(); });
  SqlConnection* connection = idle_.back();
  idle_.pop_back();
  return Lease(*this, *connection);
}

void Database::release(SqlConnection& connection) {
  {
    std::lock_guard lock(mutex_);
    idle_.push_back(&connection);
  }
  returned_.notify_one();
}

std::unique_ptr<Database> open_database(const std::string& address) {
  if (address.starts_with("postgresql://") || address.starts_with("postgres://"))
    return open_postgres(address, 8);
  if (address.starts_with("sqlite:")) return open_sqlite(address.substr(7));
  // Other schemes are refused here; otherwise a mistyped one would become the name of an SQLite
  // file.
  if (address.find("://") != std::string::npos)
    throw std::runtime_error("unknown kind of database: " + address +
                             " (give a file, sqlite:PATH or postgresql://...)");
  return open_sqlite(address);
}

}  // namespace korrin::server
