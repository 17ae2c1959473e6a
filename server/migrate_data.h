#pragma once
// Moves a community's data from one database to another (SQLite to PostgreSQL, when it outgrows
// one machine): every row of every table in one transaction of the destination, which must be
// empty, then checked by the rows of each table and a sample of them compared value by value.
#include <functional>
#include <string>

namespace korrin::server {

// Throws with the reason when the data cannot be moved or does not match once moved; the
// destination then holds nothing of it. `progress` hears one line per table.
void migrate_data(const std::string& from, const std::string& to,
                  const std::function<void(const std::string&)>& progress);

}  // namespace korrin::server
