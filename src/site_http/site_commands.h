#pragma once
// site_http and site_http_multipart: the pages' only way to the main site.
#include "shell/command_registry.h"
#include "site_http/site_client.h"

namespace korrin::site {

// `client` must live as long as the registry.
void register_site_commands(shell::CommandRegistry& registry, SiteClient& client);

}  // namespace korrin::site
