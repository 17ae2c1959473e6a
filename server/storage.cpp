#include "storage.h"

namespace korrin::server {

DatabaseHolder::DatabaseHolder(std::unique_ptr<Database> database)
    : database_(std::move(database)) {
  migrate(*database_);
}

Storage::Storage(const std::string& address) : Storage(open_database(address)) {}

Storage::Storage(std::unique_ptr<Database> database)
    : DatabaseHolder(std::move(database)),
      AssetStore(*database_),
      AccountStore(*database_),
      SongStore(*database_),
      SocialStore(*database_),
      CommentStore(*database_),
      WishStore(*database_),
      RecordStore(*database_),
      ReportStore(*database_) {}

bool Storage::is_empty() {
  auto c = database_->lease();
  Stmt s(*c, "SELECT (SELECT COUNT(*) FROM users) + (SELECT COUNT(*) FROM songs)");
  s.step();
  return s.i64(0) == 0;
}

void Storage::purge(const Expiry& expiry) {
  purge_accounts(expiry);
  purge_reports(expiry);
}

}  // namespace korrin::server
