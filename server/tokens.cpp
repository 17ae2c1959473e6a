/*
 * Issues signed tokens and checks them in two stages: the signature first, then the row in
 * storage. Issuing builds the JWT text, signs it and stores a record under its jti. Verification
 * recovers that jti from the text and takes kind, expiry and revocation from the record, not from
 * the claims. Renewal works on the result of a verification and issues a successor that names the
 * old token as its parent.
 */
#include "tokens.h"

#include <sodium.h>

#include <cctype>

#include <nlohmann/json.hpp>

#include "crypto.h"

namespace korrin::server {
namespace {

// A view, not a copy, so the text must outlive it. The temporaries from dump() in issue() qualify
// because they live until the end of the full expression.
std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

Tokens::Tokens(Storage& storage, const Clock& clock)
    : storage_(storage), clock_(clock), secret_(storage.token_secret()) {}

std::string Tokens::sign(const std::string& signing_input) const {
  std::uint8_t mac[crypto_auth_hmacsha256_BYTES];
  crypto_auth_hmacsha256_state state;
  // The multi-part calls take the key length explicitly, so the stored secret need not have the
  // fixed key size of the one-shot function.
  crypto_auth_hmacsha256_init(&state, secret_.data(), secret_.size());
  crypto_auth_hmacsha256_update(
      &state, reinterpret_cast<const unsigned char*>(signing_input.data()), signing_input.size());
  crypto_auth_hmacsha256_final(&state, mac);
  return base64url(mac);
}

// Times are kept in milliseconds in the record but cut to whole seconds in the claims: 1999 ms
// becomes 1. The record is stored before the token is returned, because verify() refuses a token
// without one.
IssuedToken Tokens::issue(const User& user, TokenKind kind, std::int64_t life_ms,
                          const std::string& parent_jti) {
  IssuedToken out;
  out.jti = random_hex(16);
  const std::int64_t now = clock_.now_ms();
  out.expires_ms = now + life_ms;
  const nlohmann::json header = {{"alg", "HS256"}, {"typ", "JWT"}};
  const nlohmann::json payload = {{"sub", user.ssid},
                                  {"jti", out.jti},
                                  {"kind", kind == TokenKind::Desk ? "desk" : "site"},
                                  {"iat", now / 1000},
                                  {"exp", out.expires_ms / 1000}};
  // The signature covers the encoded text including the dot, so jti_of() can check the characters
  // as received without serialising the JSON again.
  const std::string input =
      base64url(bytes_of(header.dump())) + "." + base64url(bytes_of(payload.dump()));
  out.token = input + "." + sign(input);
  const TokenRecord record{out.jti, user.id, kind, out.expires_ms, false, false};
  storage_.add_token(record, parent_jti);
  return out;
}

IssuedToken Tokens::issue_desk(const User& user, const std::string& predecessor) {
  return issue(user, TokenKind::Desk, kDeskTokenLifeMs, predecessor);
}

IssuedToken Tokens::issue_site(const User& user, const std::string& desk_jti) {
  return issue(user, TokenKind::Site, kSiteTokenLifeMs, desk_jti);
}

// Splits at the first and last dot: in "a.b.c" the signed input is "a.b" and the payload "b". The
// header is not read; the algorithm is fixed. Expiry and revocation are not looked at either, so
// an id returned here may belong to a dead token.
std::optional<std::string> Tokens::jti_of(const std::string& token) {
  const auto first = token.find('.');
  const auto last = token.rfind('.');
  if (first == std::string::npos || first == last) return std::nullopt;
  const std::string input = token.substr(0, last);
  const auto given = from_base64url(token.substr(last + 1));
  const auto expected = from_base64url(sign(input));
  // The sizes must match first, since sodium_memcmp reads the same number of bytes from both
  // sides. Its running time does not depend on where they differ.
  if (!given || given->size() != expected->size() ||
      sodium_memcmp(given->data(), expected->data(), given->size()) != 0) {
    return std::nullopt;
  }
  const auto payload = from_base64url(token.substr(first + 1, last - first - 1));
  if (!payload) return std::nullopt;
  // With exceptions off, bad JSON gives a discarded value, which fails the is_object() test below.
  const auto json = nlohmann::json::parse(payload->begin(), payload->end(), nullptr, false);
  if (!json.is_object() || !json.contains("jti") || !json["jti"].is_string()) return std::nullopt;
  return json["jti"].get<std::string>();
}

std::optional<Verified> Tokens::verify(const std::string& token, TokenKind kind) {
  const auto jti = jti_of(token);
  if (!jti) return std::nullopt;
  auto record = storage_.token(*jti);
  // The expiry moment itself is already too late: a token expiring at 5000 is refused when the
  // clock reads 5000.
  if (!record || record->kind != kind || record->revoked || record->expires_ms <= clock_.now_ms()) {
    return std::nullopt;
  }
  auto user = storage_.user_by_id(record->user_id);
  if (!user) return std::nullopt;
  return Verified{std::move(*user), std::move(*record)};
}

std::optional<IssuedToken> Tokens::renew_if_due(const Verified& desk) {
  const std::int64_t now = clock_.now_ms();
  // Half the life is 15 days, so a token with exactly 15 days left is due and one with a
  // millisecond more is not. The renewed flag keeps the old token from being renewed again while
  // its grace time runs.
  if (desk.record.renewed || desk.record.expires_ms - now > kDeskTokenLifeMs / 2)
    return std::nullopt;
  storage_.mark_renewed(desk.record.jti, now + kRenewedGraceMs);
  return issue_desk(desk.user, desk.record.jti);
}

std::string bearer_token(const std::string& authorization) {
  constexpr std::string_view kPrefix = "Bearer ";
  // A bare "Bearer " has nothing after the prefix and counts as no token.
  if (authorization.size() <= kPrefix.size()) return "";
  for (std::size_t i = 0; i < kPrefix.size(); ++i) {
    // The scheme matches in either case, so "bearer abc" gives "abc". The casts matter because
    // tolower is undefined for negative char values.
    if (std::tolower(static_cast<unsigned char>(authorization[i])) !=
        std::tolower(static_cast<unsigned char>(kPrefix[i]))) {
      return "";
    }
  }
  return authorization.substr(kPrefix.size());
}

}  // namespace korrin::server
