#pragma once
// The routes of each origin. Each function registers its part of the contract on one server.
#include <httplib.h>

#include "guarded_server.h"
#include "services.h"

namespace korrin::server {

// Main site
void add_song_routes(httplib::Server& server, Services& services);
void add_record_routes(httplib::Server& server, Services& services);
void add_home_routes(httplib::Server& server, Services& services);
// Desk service
void add_login_routes(httplib::Server& server, Services& services);
void add_desk_routes(httplib::Server& server, Services& services);
void add_wish_routes(httplib::Server& server, Services& services);
// Daily passwords, pictures, downloads
void add_daily_routes(httplib::Server& server, Services& services);
void add_picture_routes(httplib::Server& server, Services& services);
void add_download_routes(httplib::Server& server, Services& services);
// /__dev/ (only with --test-hooks)
void add_dev_routes(httplib::Server& server, Services& services, Origin origin);

// What every origin shares: keep-alive, body limits, counters and faults, CORS, JSON errors.
void configure_origin(GuardedServer& server, Services& services, Origin origin);

}  // namespace korrin::server
