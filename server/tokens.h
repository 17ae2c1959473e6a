#pragma once
// Desk and site tokens: JWTs signed with HMAC-SHA256 under the database's secret. The signature
// proves a token is ours; the token table decides whether it is still alive (expiry, revocation).
#include <cstdint>
#include <optional>
#include <string>

#include "clock.h"
#include "storage.h"

namespace korrin::server {

inline constexpr std::int64_t kDeskTokenLifeMs = 30LL * 24 * 3600 * 1000;
inline constexpr std::int64_t kSiteTokenLifeMs = 3600LL * 1000;
// A desk token used in its last half is renewed; the old one then lives at most this long more,
// which leaves every request already in flight with the old token time to finish.
inline constexpr std::int64_t kRenewedGraceMs = 120LL * 1000;

struct IssuedToken {
  std::string token;
  std::string jti;
  std::int64_t expires_ms = 0;
};

struct Verified {
  User user;
  TokenRecord record;
};

class Tokens {
 public:
  Tokens(Storage& storage, const Clock& clock);

  // `predecessor`: the desk token this one renews, "" for a new sign-in.
  IssuedToken issue_desk(const User& user, const std::string& predecessor);
  IssuedToken issue_site(const User& user, const std::string& desk_jti);
  // The live token's user, or nothing when it is malformed, forged, expired or revoked.
  std::optional<Verified> verify(const std::string& token, TokenKind kind);
  // A fresh desk token when `desk` is in the last half of its life and was not renewed yet.
  std::optional<IssuedToken> renew_if_due(const Verified& desk);
  // The token id inside a token we signed.
  std::optional<std::string> jti_of(const std::string& token);

 private:
  IssuedToken issue(const User& user, TokenKind kind, std::int64_t life_ms,
                    const std::string& parent_jti);
  std::string sign(const std::string& signing_input) const;

  Storage& storage_;
  const Clock& clock_;
  Blob secret_;
};

// The token of an "Authorization: Bearer <token>" value, or "" when there is none.
std::string bearer_token(const std::string& authorization);

}  // namespace korrin::server
