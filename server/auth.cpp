/*
 * Both checks hand the bearer token to the token service with the one kind they accept, Site or
 * Desk, so a route must stop when the result is empty.
 */
#include "auth.h"

#include "http_util.h"

namespace korrin::server {

std::optional<Verified> site_caller(Services& services, const httplib::Request& req,
                                    httplib::Response& res) {
  auto caller =
      services.tokens.verify(bearer_token(req.get_header_value("Authorization")), TokenKind::Site);
  if (!caller) send_unauthorized(res);
  return caller;
}

std::optional<Verified> desk_caller(Services& services, const httplib::Request& req,
                                    httplib::Response& res) {
  auto caller =
      services.tokens.verify(bearer_token(req.get_header_value("Authorization")), TokenKind::Desk);
  if (!caller) {
    send_unauthorized(res);
    return caller;
  }
  // The route still gets the caller verified from the token it sent; a renewal only adds a header.
  if (const auto renewed = services.tokens.renew_if_due(*caller)) {
    res.set_header("X-Desk-Token", renewed->token);
  }
  return caller;
}

}  // namespace korrin::server
