/*
 * Copies the tables in the order of kTables over one leased connection per database, with a single
 * destination transaction around all the writes. For each table copy_table carries the rows
 * across, the row counts are compared and compare_sample looks the first rows up again, so a
 * mismatch throws before the next table starts. Column lists are read from the source at run time,
 * so a new column needs no change here. The commit comes last, after the PostgreSQL sequences have
 * been moved past the copied ids.
 */
#include "migrate_data.h"

#include <stdexcept>
#include <vector>

#include "storage.h"

namespace korrin::server {
namespace {

// Every table, each after the tables it refers to; a new table joins this list with its version.
constexpr const char* kTables[] = {
    "meta",         "documents",      "assets",      "users",    "tokens",        "login_states",
    "songs",        "likes",          "favorites",   "comments", "wishes",        "wish_plus",
    "record_names", "record_queries", "query_usage", "reports",  "login_failures"};

// Tables whose ids the destination numbers itself after the copied ones.
constexpr const char* kNumbered[] = {"users", "comments", "wishes", "reports"};

constexpr int kSampleRows = 50;

// Carries one value over in the kind the source reports, without a detour through text. Parameters
// count from 1 and columns from 0, so callers pass c + 1 or a counter of their own.
void bind_value(Stmt& to, int i, Stmt& from, int c) {
  switch (from.kind(c)) {
    case ColumnKind::Null:
      to.bind(i, std::optional<std::int64_t>());
      break;
    case ColumnKind::Integer:
      to.bind(i, from.i64(c));
      break;
    case ColumnKind::Real:
      to.bind(i, from.real(c));
      break;
    case ColumnKind::Text:
      to.bind(i, from.text(c));
      break;
    case ColumnKind::Bytes:
      to.bind(i, from.blob(c));
      break;
  }
}

std::int64_t count(SqlConnection& c, const std::string& table) {
  Stmt s(c, "SELECT COUNT(*) FROM " + table);
  s.step();
  return s.i64(0);
}

// Asks a result set for the names rather than a schema catalogue, which differs between SQLite and
// PostgreSQL.
std::vector<std::string> column_names(SqlConnection& c, const std::string& table) {
  Stmt s(c, "SELECT * FROM " + table + " LIMIT 1");
  s.step();
  std::vector<std::string> names;
  for (int i = 0; i < s.columns(); ++i) names.push_back(s.column_name(i));
  return names;
}

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

// Naming the columns on both sides pairs them by name, so the two databases may declare them in a
// different order. Three columns give the values "$1, $2, $3". One prepared insert serves all the
// rows.
std::int64_t copy_table(SqlConnection& from, SqlConnection& to, const std::string& table) {
  const auto names = column_names(from, table);
  std::string values;
  for (std::size_t i = 1; i <= names.size(); ++i)
    values += (i > 1 ? ", $" : "$") + std::to_string(i);
  Stmt rows(from, "SELECT " + joined(names) + " FROM " + table + " ORDER BY 1");
  Stmt insert(to, "INSERT INTO " + table + " (" + joined(names) + ") VALUES (" + values + ")");
  std::int64_t copied = 0;
  while (rows.step()) {
    for (int c = 0; c < rows.columns(); ++c) bind_value(insert, c + 1, rows, c);
    insert.run();
    insert.reset();
    ++copied;
  }
  return copied;
}

// Each of the first rows of the source is found, equal in every value, in the destination.
void compare_sample(SqlConnection& from, SqlConnection& to, const std::string& table) {
  const auto names = column_names(from, table);
  Stmt rows(from, "SELECT " + joined(names) + " FROM " + table + " ORDER BY 1 LIMIT " +
                      std::to_string(kSampleRows));
  while (rows.step()) {
    std::string where;
    int parameters = 0;
    // NULL equals nothing in SQL, so a null column is tested with IS NULL and takes no parameter:
    // a row (7, NULL, 'x') gives "a = $1 AND b IS NULL AND c = $2".
    for (int c = 0; c < rows.columns(); ++c) {
      where +=
          (c ? " AND " : "") + names[static_cast<std::size_t>(c)] +
          (rows.kind(c) == ColumnKind::Null ? " IS NULL" : " = $" + std::to_string(++parameters));
    }
    Stmt found(to, "SELECT COUNT(*) FROM " + table + " WHERE " + where);
    // The second pass counts from zero again and skips the same nulls, which keeps the values in
    // step with the placeholders.
    parameters = 0;
    for (int c = 0; c < rows.columns(); ++c) {
      if (rows.kind(c) != ColumnKind::Null) bind_value(found, ++parameters, rows, c);
    }
    found.step();
    if (found.i64(0) == 0)
      throw std::runtime_error(table + ": a row differs after the copy (" + names[0] + " " +
                               rows.text(0) + ")");
  }
}

}  // namespace

void migrate_data(const std::string& from, const std::string& to,
                  const std::function<void(const std::string&)>& progress) {
  Storage source(from), destination(to);
  if (!destination.is_empty())
    throw std::runtime_error("the destination " + to + " already holds a community's data");
  auto a = source.database().lease();
  auto b = destination.database().lease();
  Transaction tx(*b);
  for (const char* table : kTables) {
    // A secret a server made while starting on the empty destination gives way to the source's.
    if (std::string(table) == "meta") Stmt(*b, "DELETE FROM meta").run();
    const auto copied = copy_table(*a, *b, table);
    if (count(*b, table) != count(*a, table))
      throw std::runtime_error(std::string(table) + ": the row counts differ after the copy");
    compare_sample(*a, *b, table);
    progress(std::string(table) + ": " + std::to_string(copied) + " rows");
  }
  // A PostgreSQL sequence does not notice ids that were inserted explicitly, so the first new row
  // would collide with a copied one. With false as its last argument setval makes the next id
  // exactly the given value: a highest id of 41 gives 42, an empty table gives 1.
  if (b->dialect() == Dialect::Postgres) {
    for (const char* table : kNumbered) {
      Stmt(*b, std::string("SELECT setval(pg_get_serial_sequence('") + table +
                   "', 'id'), COALESCE(MAX(id), 0) + 1, false) FROM " + table)
          .run();
    }
  }
  tx.commit();
}

}  // namespace korrin::server
