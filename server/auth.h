#pragma once
// The caller behind a request's bearer token; on failure the 401 answer is already written.
#include <httplib.h>

#include <optional>

#include "services.h"

namespace korrin::server {

std::optional<Verified> site_caller(Services& services, const httplib::Request& req,
                                    httplib::Response& res);
// Also renews a desk token in the last half of its life, handing the new one out in
// "X-Desk-Token".
std::optional<Verified> desk_caller(Services& services, const httplib::Request& req,
                                    httplib::Response& res);

}  // namespace korrin::server
