/*
 * Runs a user's record queries, each paid for from the day's free allowance or with one point of
 * the user's balance. start_record_query takes the payment and inserts the row as pending;
 * advance_record_query then counts polls, stores the status and gives the payment back on request.
 * Both decide under the user's row lock and commit at the end, so payment and query row change
 * together. A separate table maps names to outcomes.
 */
#include <stdexcept>

#include "storage.h"

namespace korrin::server {
namespace {

constexpr const char* kRecordColumns =
    "SELECT business_id, user_id, username, mode, outcome, status, polls, day, free, refunded "
    "FROM record_queries ";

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

// Every change to one user's queries or points happens under that user's row lock (PostgreSQL;
// a SQLite write transaction excludes every other writer anyway): one running query per user
// and one refund per query hold on several servers at once.
void lock_user(SqlConnection& c, std::int64_t user_id) {
  // The lock lasts until the transaction ends, so callers must already have one open.
  Stmt(c, Sql{"SELECT 1 FROM users WHERE id = $1", "SELECT 1 FROM users WHERE id = $1 FOR UPDATE"})
      .bind(1, user_id)
      .run();
}

}  // namespace

void RecordStore::add_record_name(const std::string& name, const std::string& outcome) {
  auto c = db_.lease();
  Stmt(*c,
       "INSERT INTO record_names (name, outcome) VALUES ($1, $2) "
       "ON CONFLICT (name) DO UPDATE SET outcome = excluded.outcome")
      .bind(1, name)
      .bind(2, outcome)
      .run();
}

// A name without a row is no error: it gets the outcome nmerr.
std::string RecordStore::record_outcome(const std::string& name) {
  auto c = db_.lease();
  Stmt s(*c, "SELECT outcome FROM record_names WHERE name = $1");
  s.bind(1, name);
  return s.step() ? s.text(0) : "nmerr";
}

QueryStartResult RecordStore::start_record_query(const RecordQuery& q, int free_per_day) {
  auto c = db_.lease();
  Transaction tx(*c);
  // The lock comes before the check for a running query; otherwise two starts at once could both
  // find none and both go on.
  lock_user(*c, q.user_id);
  Stmt running(*c,
               "SELECT 1 FROM record_queries WHERE user_id = $1 "
               "AND status IN ('pending', 'processing')");
  if (running.bind(1, q.user_id).step()) return {QueryStart::InProgress, false};
  Stmt used(*c, "SELECT free_used FROM query_usage WHERE user_id = $1 AND day = $2");
  const std::int64_t free_used = used.bind(1, q.user_id).bind(2, q.day).step() ? used.i64(0) : 0;
  // With free_per_day 3, counts 0, 1 and 2 are free and the fourth query of the day costs a point;
  // with 0 every query is paid.
  const bool free = free_used < free_per_day;
  if (free) {
    Stmt(*c,
         "INSERT INTO query_usage (user_id, day, free_used) VALUES ($1, $2, 1) "
         "ON CONFLICT (user_id, day) DO UPDATE SET free_used = query_usage.free_used + 1")
        .bind(1, q.user_id)
        .bind(2, q.day)
        .run();
  } else {
    // The balance condition sits in the update itself, so a balance of 0 changes no row and cannot
    // go negative; the method then returns before the query is stored.
    Stmt pay(*c, "UPDATE users SET balance = balance - 1 WHERE id = $1 AND balance >= 1");
    pay.bind(1, q.user_id).run();
    if (pay.changes() != 1) return {QueryStart::NoPoints, false};
  }
  Stmt(*c,
       "INSERT INTO record_queries (business_id, user_id, username, mode, outcome, status, day, "
       "free) VALUES ($1, $2, $3, $4, $5, 'pending', $6, $7)")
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

std::optional<RecordQuery> RecordStore::record_query(const std::string& business_id) {
  auto c = db_.lease();
  Stmt s(*c, std::string(kRecordColumns) + "WHERE business_id = $1");
  s.bind(1, business_id);
  if (!s.step()) return std::nullopt;
  return read_record(s);
}

RecordQuery RecordStore::advance_record_query(const std::string& business_id,
                                              const std::string& status, bool refund) {
  auto c = db_.lease();
  Transaction tx(*c);
  RecordQuery q;
  {
    // This first read serves to find whose row to lock; its other columns may be out of date by
    // the time the lock is held.
    Stmt s(*c, std::string(kRecordColumns) + "WHERE business_id = $1");
    if (!s.bind(1, business_id).step()) throw std::runtime_error("no record query " + business_id);
    lock_user(*c, s.i64(1));
  }
  {
    // Read again under the lock: another server may have polled it meanwhile.
    Stmt s(*c, std::string(kRecordColumns) + "WHERE business_id = $1");
    s.bind(1, business_id).step();
    q = read_record(s);
  }
  q.polls += 1;
  q.status = status;
  // The stored refunded flag lets a query be refunded once, however often a refund is asked for.
  // refunded_now is not a column: it tells the caller that this very call paid back.
  if (refund && !q.refunded) {
    q.refunded = q.refunded_now = true;
    // A free query is given back to the day stored with it: one from Monday refunded on Tuesday
    // lowers Monday's count.
    if (q.free) {
      Stmt(*c,
           "UPDATE query_usage SET free_used = CASE WHEN free_used > 0 THEN free_used - 1 "
           "ELSE 0 END WHERE user_id = $1 AND day = $2")
          .bind(1, q.user_id)
          .bind(2, q.day)
          .run();
    } else {
      Stmt(*c, "UPDATE users SET balance = balance + 1 WHERE id = $1").bind(1, q.user_id).run();
    }
  }
  Stmt(*c,
       "UPDATE record_queries SET polls = $2, status = $3, refunded = $4 WHERE business_id = $1")
      .bind(1, business_id)
      .bind(2, q.polls)
      .bind(3, q.status)
      .bind(4, q.refunded)
      .run();
  tx.commit();
  return q;
}

int RecordStore::free_queries_used(std::int64_t user_id, const std::string& day) {
  auto c = db_.lease();
  Stmt s(*c, "SELECT free_used FROM query_usage WHERE user_id = $1 AND day = $2");
  return s.bind(1, user_id).bind(2, day).step() ? static_cast<int>(s.i64(0)) : 0;
}

}  // namespace korrin::server
