#pragma once
// What every route of every origin shares.
#include <array>
#include <string>

#include "clock.h"
#include "config.h"
#include "dev_hooks.h"
#include "login_guard.h"
#include "storage.h"
#include "tokens.h"

namespace korrin::server {

struct Services {
  const Config& config;
  Storage& storage;
  Clock& clock;
  Tokens& tokens;
  DevHooks& hooks;
  LoginGuard& login_guard;
  std::array<std::string, kOriginCount> bases;  // base URLs of the origins, no trailing "/"

  // An absolute address for a stored picture path ("/covers/x.webp" on the picture host).
  std::string pic_url(const std::string& path) const {
    return path.empty() ? std::string() : bases[kPic] + path;
  }
};

}  // namespace korrin::server
