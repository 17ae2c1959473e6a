#pragma once
// The seed content of a fresh database: demo accounts, songs with covers, comments, wishes,
// record-query names, daily map pictures, home cards, rank icons and a newer version.
#include <string>

#include "clock.h"
#include "config.h"
#include "storage.h"

namespace korrin::server {

// Fills `storage`, which must be empty. Throws when the accounts file cannot be read.
void seed_database(Storage& storage, const Config& config, const Clock& clock);

// The version after `version`: its last number raised by one ("0.3.5" gives "0.3.6").
std::string next_version(const std::string& version);

}  // namespace korrin::server
