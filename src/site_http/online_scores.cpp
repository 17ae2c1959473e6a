/*
 * Downloads one song's MIDI bytes through SiteClient and turns each way it can go wrong into a
 * text for the page. The checks run from the outside in: a refused request, no answer, an error
 * status, then content that is not MIDI. For error statuses the server's own message is preferred
 * to the fixed text.
 */
#include "site_http/online_scores.h"

#include <cctype>
#include <cstdio>

namespace korrin::site {
namespace {

// Escapes bytes one by one, so "a/b" becomes "a%2Fb" and cannot add a path segment; the site's
// path check then refuses the encoded slash.
std::string percent_encoded(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (std::isalnum(b) || c == '-' || c == '_' || c == '.' || c == '~') {
      out.push_back(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", b);
      out += escaped;
    }
  }
  return out;
}

// The envelope's "message" when the body is a JSON object that carries one as text.
std::string message_of(const std::string& body, const std::string& fallback) {
  // With exceptions turned off, invalid JSON gives a discarded value, which is not an object, so
  // the fallback is used.
  const Json json = Json::parse(body, nullptr, false);
  if (json.is_object()) {
    const auto it = json.find("message");
    if (it != json.end() && it->is_string() && !it->get<std::string>().empty())
      return it->get<std::string>();
  }
  return fallback;
}

}  // namespace

Result<std::vector<std::uint8_t>> fetch_online_score(SiteClient& client, const std::string& song_id,
                                                     const std::string& authorization) {
  auto outcome = client.get_bytes("/api/harmonica/" + percent_encoded(song_id) + "/midi",
                                  authorization, kMaxResponseText);
  if (!outcome) return Error{outcome.error()};
  if (!outcome->response) {
    if (outcome->failure.kind == HttpFailure::Kind::TooLarge) return Error{kResponseTooLarge};
    return Error{kScoreDownloadFailed + outcome->failure.text};
  }
  const HttpResponse& response = *outcome->response;
  if (response.status == 404) return Error{message_of(response.body, kNoSuchScore)};
  if (response.status == 401) return Error{message_of(response.body, kLoginExpired)};
  if (response.status < 200 || response.status > 299) {
    return Error{message_of(response.body, kScoreDownloadFailed + std::string("HTTP ") +
                                               std::to_string(response.status))};
  }
  // A Standard MIDI File opens with these four bytes; a web page sent with status 200 stops here.
  if (!response.body.starts_with("MThd")) return Error{kNotMidi};
  return std::vector<std::uint8_t>(response.body.begin(), response.body.end());
}

}  // namespace korrin::site
