// PostgreSQL connections through libpq: a few per server, each with its own prepared statements.
#include <libpq-fe.h>

#include <charconv>
#include <cstdio>
#include <stdexcept>

#include "sql.h"

namespace korrin::server {
namespace {

// The schema's sequence that every committed change moves on (see generation()).
constexpr const char* kBumpGeneration = "SELECT nextval('korrin_generation')";
// Lasts only for one session, so it is sent after the first connect and again after each
// reconnect.
constexpr const char* kSettings = "SET client_min_messages = warning";
// A fresh sequence with the default start holds last_value 1 and is_called false, and its first
// nextval also gives 1. The CASE reads the fresh state as 0, so the first change is seen as a move
// from 0 to 1.
constexpr const char* kReadGeneration =
    "SELECT CASE WHEN is_called THEN last_value ELSE 0 END FROM korrin_generation";

struct ResultDeleter {
  void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// Copies the message into a string before throwing, since the result that owns it is freed while
// checked() unwinds.
[[noreturn]] void fail(PGconn* conn, const char* what, const PGresult* result = nullptr) {
  std::string why = result ? PQresultErrorMessage(result) : PQerrorMessage(conn);
  while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
  throw std::runtime_error(std::string(what) + ": " + why);
}

// Takes ownership of raw at once, so it is freed on the failing path too. A null raw counts as a
// fatal error, and its reason comes from the connection.
Result checked(PGconn* conn, PGresult* raw, const char* what) {
  Result result(raw);
  const auto status = PQresultStatus(raw);
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) fail(conn, what, raw);
  return result;
}

class PostgresConnection;

// Collects parameters locally and sends them together at the first step(), which fetches the whole
// result; later steps only move row_ through it. The connection must outlive the cursor.
class PostgresCursor final : public Cursor {
 public:
  PostgresCursor(PostgresConnection& connection, std::string name, std::string sql, int session)
      : connection_(connection), name_(std::move(name)), sql_(std::move(sql)), session_(session) {}

  void bind_null(int i) override { slot(i) = Param{}; }
  void bind_i64(int i, std::int64_t v) override { slot(i) = {true, std::to_string(v), false}; }
  void bind_real(int i, double v) override {
    char text[32];
    // 17 significant digits are enough for a double to come back unchanged from its decimal text.
    std::snprintf(text, sizeof text, "%.17g", v);
    slot(i) = {true, text, false};
  }
  void bind_text(int i, std::string_view v) override { slot(i) = {true, std::string(v), false}; }
  void bind_blob(int i, std::span<const std::uint8_t> v) override {
    slot(i) = {true, std::string(v.begin(), v.end()), true};
  }
  bool step() override;
  void reset() override {
    // step() runs the statement only while result_ is empty, so dropping it is what allows another
    // run.
    result_.reset();
    row_ = -1;
  }
  void clear() override {
    reset();
    params_.clear();
  }
  bool null(int c) override { return PQgetisnull(result_.get(), row_, c) != 0; }
  std::int64_t i64(int c) override {
    const char* v = PQgetvalue(result_.get(), row_, c);
    if (v[0] == 't') return 1;  // a boolean (EXISTS)
    if (v[0] == 'f') return 0;
    std::int64_t out = 0;
    // NULL arrives as an empty text, for which from_chars leaves out at 0.
    std::from_chars(v, v + PQgetlength(result_.get(), row_, c), out);
    return out;
  }
  double real(int c) override { return std::strtod(PQgetvalue(result_.get(), row_, c), nullptr); }
  std::string text(int c) override {
    return {PQgetvalue(result_.get(), row_, c),
            static_cast<std::size_t>(PQgetlength(result_.get(), row_, c))};
  }
  Blob blob(int c) override {
    std::size_t size = 0;
    // Results come in text format, so bytea is escaped and has to be decoded into a buffer that
    // libpq allocates and PQfreemem releases.
    auto* bytes = PQunescapeBytea(
        reinterpret_cast<const unsigned char*>(PQgetvalue(result_.get(), row_, c)), &size);
    if (!bytes) throw std::runtime_error("out of memory reading a stored file");
    Blob out(bytes, bytes + size);
    PQfreemem(bytes);
    return out;
  }
  int columns() override { return PQnfields(result_.get()); }
  std::string column_name(int c) override { return PQfname(result_.get(), c); }
  ColumnKind kind(int c) override {
    if (PQgetisnull(result_.get(), row_, c)) return ColumnKind::Null;
    switch (PQftype(result_.get(), c)) {  // the type numbers of pg_type
      case 20:
      case 21:
      case 23:
        return ColumnKind::Integer;  // bigint, smallint, integer
      case 700:
      case 701:
        return ColumnKind::Real;
      case 17:
        return ColumnKind::Bytes;  // bytea
      default:
        return ColumnKind::Text;
    }
  }
  std::int64_t changes() override {
    // PQcmdTuples gives an empty text for commands without a row count, which is read as 0.
    const char* n = result_ ? PQcmdTuples(result_.get()) : "";
    return n[0] ? std::atoll(n) : 0;
  }

 private:
  // One parameter as libpq wants it; with set false it is sent as NULL.
  struct Param {
    bool set = false;
    std::string value;
    bool binary = false;
  };
  Param& slot(int i) {
    // Binding $3 first makes three slots and leaves the first two NULL. The number of slots is
    // also the number of parameters sent.
    if (params_.size() < static_cast<std::size_t>(i)) params_.resize(static_cast<std::size_t>(i));
    return params_[static_cast<std::size_t>(i - 1)];
  }

  PGresult* run();

  PostgresConnection& connection_;
  std::string name_, sql_;
  int session_;  // the connection's session it was prepared in
  std::vector<Param> params_;
  Result result_;
  int row_ = -1;
};

class PostgresConnection final : public SqlConnection {
 public:
  explicit PostgresConnection(const std::string& url) : conn_(PQconnectdb(url.c_str())) {
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
      // The message belongs to the connection, so it is copied before PQfinish frees it.
      const std::string why = conn_ ? PQerrorMessage(conn_) : "out of memory";
      PQfinish(conn_);
      throw std::runtime_error("cannot connect to PostgreSQL: " + why);
    }
    exec(kSettings);
  }
  ~PostgresConnection() override {
    drop_statements();
    PQfinish(conn_);
  }
  PostgresConnection(const PostgresConnection&) = delete;
  PostgresConnection& operator=(const PostgresConnection&) = delete;

  Dialect dialect() const override { return Dialect::Postgres; }
  void exec(const std::string& sql) override { checked(conn_, PQexec(conn_, sql.c_str()), "exec"); }
  void begin() override {
    exec("BEGIN");
    in_transaction_ = true;
  }
  void commit() override {
    exec("COMMIT");
    in_transaction_ = false;
    // The sequence moves only after COMMIT. nextval takes effect at once for everybody, so moving
    // it earlier would let another server read the new number while it still sees the old rows,
    // and keep a stale answer under it.
    if (std::exchange(changed_, false)) bump();
  }
  void rollback() noexcept override {
    PQclear(PQexec(conn_, "ROLLBACK"));
    in_transaction_ = false;
    // The changed rows are gone, so there is nothing to announce.
    changed_ = false;
  }
  // Every server reads the same sequence, which moves on after each committed change: a server
  // that reads a value has every change committed before it was moved there visible to it.
  std::uint64_t generation() override {
    Result r = execute(kReadGeneration);
    return std::strtoull(PQgetvalue(r.get(), 0, 0), nullptr, 10);
  }

  PGresult* run(const std::string& name, const std::vector<const char*>& values,
                const std::vector<int>& lengths, const std::vector<int>& formats) {
    // The last argument asks for results as text, which the cursor's readers rely on.
    return PQexecPrepared(conn_, name.c_str(), static_cast<int>(values.size()), values.data(),
                          lengths.data(), formats.data(), 0);
  }
  PGconn* raw() const { return conn_; }
  int session() const { return session_; }

  // When PostgreSQL restarted or dropped this connection, connects again, outside a transaction
  // only (one inside it is lost with the connection). Statements are prepared again on their
  // next use. True when the statement that failed may be run again.
  bool reconnected() {
    if (PQstatus(conn_) != CONNECTION_BAD || in_transaction_) return false;
    PQreset(conn_);
    if (PQstatus(conn_) != CONNECTION_OK) return false;
    // Cursors compare this number with their own to notice that their prepared statement went with
    // the old session.
    ++session_;
    PQclear(PQexec(conn_, kSettings));
    return true;
  }
  void prepare_named(const std::string& name, const std::string& sql) {
    PGresult* result = PQprepare(conn_, name.c_str(), sql.c_str(), 0, nullptr);
    // reconnected() has a side effect, so it is asked only after a failure; its true allows one
    // more try.
    if (PQresultStatus(result) != PGRES_COMMAND_OK && reconnected()) {
      PQclear(result);
      result = PQprepare(conn_, name.c_str(), sql.c_str(), 0, nullptr);
    }
    checked(conn_, result, "prepare");
  }

  // A statement changed rows: the generation moves on once the change is committed.
  void changed() {
    // Inside a transaction the move waits for commit(); several changes there cause one move.
    if (in_transaction_) {
      changed_ = true;
    } else {
      bump();
    }
  }

 protected:
  std::unique_ptr<Cursor> prepare(const std::string& sql) override {
    // Names must be unique within a session. Two cursors with the same text, open at once, become
    // for example k1 and k2.
    std::string name = "k" + std::to_string(++prepared_);
    prepare_named(name, sql);
    // session_ is read after prepare_named(), which may itself have reconnected and raised it.
    return std::make_unique<PostgresCursor>(*this, std::move(name), sql, session_);
  }

 private:
  void bump() { execute(kBumpGeneration); }

  // Runs a statement without parameters, once more on a new connection when the old one was lost.
  Result execute(const char* sql) {
    PGresult* result = PQexec(conn_, sql);
    if (PQresultStatus(result) != PGRES_COMMAND_OK && PQresultStatus(result) != PGRES_TUPLES_OK &&
        reconnected()) {
      PQclear(result);
      result = PQexec(conn_, sql);
    }
    return checked(conn_, result, sql);
  }

  PGconn* conn_;
  int prepared_ = 0, session_ = 0;
  bool in_transaction_ = false, changed_ = false;
};

PGresult* PostgresCursor::run() {
  std::vector<const char*> values;
  std::vector<int> lengths, formats;
  for (const auto& p : params_) {
    // These pointers lead into params_, which must stay unchanged until the statement has been
    // sent.
    values.push_back(p.set ? p.value.data() : nullptr);
    lengths.push_back(static_cast<int>(p.value.size()));
    formats.push_back(p.binary ? 1 : 0);
  }
  for (int attempt = 0;; ++attempt) {
    // True after a reconnect made by any user of this connection, so each cursor prepares itself
    // again when next run.
    if (session_ != connection_.session()) {
      connection_.prepare_named(name_, sql_);
      session_ = connection_.session();
    }
    PGresult* result = connection_.run(name_, values, lengths, formats);
    const auto status = PQresultStatus(result);
    // A second failure, or one that a reconnect cannot cure, is returned as it is, and checked()
    // in step() throws it.
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || attempt > 0 ||
        !connection_.reconnected()) {
      return result;
    }
    PQclear(result);
  }
}

bool PostgresCursor::step() {
  if (!result_) {
    result_ = checked(connection_.raw(), run(), "step");
    row_ = -1;
    const std::string_view command = PQcmdStatus(result_.get());
    // For a SELECT the count is the number of rows read, so without the first test every read
    // would move the generation on.
    if (!command.starts_with("SELECT") && changes() > 0) connection_.changed();
  }
  // row_ starts at -1, so the first call lands on row 0. Past the end it stays false until
  // reset().
  return ++row_ < PQntuples(result_.get());
}

}  // namespace

// When a later connection fails, the exception destroys pool and closes the ones already made.
std::unique_ptr<Database> open_postgres(const std::string& url, int connections) {
  std::vector<std::unique_ptr<SqlConnection>> pool;
  for (int i = 0; i < connections; ++i) pool.push_back(std::make_unique<PostgresConnection>(url));
  return std::make_unique<Database>(Dialect::Postgres, std::move(pool));
}

}  // namespace korrin::server
