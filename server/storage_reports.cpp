/*
 * Keeps uploaded reports within a quota per client and a quota for the whole table. add_report
 * counts, decides and inserts under one lock and transaction; purge_reports removes old rows and
 * so makes room again.
 */
#include "storage.h"

namespace korrin::server {

QuotaOutcome ReportStore::add_report(const Report& report, const std::string& client,
                                     const Quota& quota) {
  auto c = db_.lease();
  Transaction tx(*c);
  // Without the lock, two reports arriving together could both see the last free place and both be
  // stored.
  hold_lock(*c, "reports");
  Stmt mine(*c,
            "SELECT COUNT(*), COALESCE(SUM(bytes), 0) FROM reports WHERE client = $1 "
            "AND received_ms > $2");
  mine.bind(1, client).bind(2, report.received_ms - quota.window_ms).step();
  if (mine.i64(0) >= quota.per_client || mine.i64(1) + report.bytes > quota.per_client_bytes)
    return QuotaOutcome::ClientLimit;
  Stmt all(*c, "SELECT COUNT(*), COALESCE(SUM(bytes), 0) FROM reports");
  all.step();
  // These totals ignore age, so a full table stays full until rows are deleted. Reaching
  // total_bytes exactly is allowed: 900 stored plus 100 fits a limit of 1000.
  if (all.i64(0) >= quota.total || all.i64(1) + report.bytes > quota.total_bytes)
    return QuotaOutcome::Full;
  Stmt(*c,
       "INSERT INTO reports (user_id, app_version, log_count, bytes, received_ms, body, client) "
       "VALUES ($1, $2, $3, $4, $5, $6, $7)")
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

std::vector<Report> ReportStore::reports() {
  auto c = db_.lease();
  Stmt s(*c,
         "SELECT user_id, app_version, log_count, bytes, received_ms, body FROM reports "
         "ORDER BY id");
  std::vector<Report> out;
  while (s.step()) {
    out.push_back({s.opt_i64(0), s.text(1), s.i64(2), s.i64(3), s.i64(4), s.text(5)});
  }
  return out;
}

void ReportStore::purge_reports(const Expiry& expiry) {
  auto c = db_.lease();
  // reports_ms is a point in time, not an age: rows received before it go.
  Stmt(*c, "DELETE FROM reports WHERE received_ms < $1").bind(1, expiry.reports_ms).run();
}

}  // namespace korrin::server
