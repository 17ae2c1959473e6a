#pragma once
// What the server removes on its own as time passes.
#include <cstdint>

#include "storage.h"

namespace korrin::server {

// Removes login states an hour after they expired (a late poll still learns that it expired),
// reports after 30 days and sign-in failures once they no longer count.
void purge_expired(Storage& storage, std::int64_t now_ms);

}  // namespace korrin::server
