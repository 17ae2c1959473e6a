// The /__dev/ test hooks. Registered only with --test-hooks.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "housekeeping.h"
#include "http_util.h"
#include "routes.h"

namespace korrin::server {
namespace {

using httplib::Request;
using httplib::Response;

// The installer blob a version set through /__dev/latest is downloaded as: valid size, fixed bytes.
std::vector<std::uint8_t> placeholder_installer(const std::string& version) {
  std::vector<std::uint8_t> bytes(64 * 1024);
  // Each value follows from the one before, so the blob is the same on every run. The start must
  // not be 0, because shifting and xoring 0 gives 0 again and the blob would be all zeros.
  std::uint32_t x = 2463534242U;
  for (auto& b : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<std::uint8_t>(x);
  }
  const std::string head = "MZ korrin-tool placeholder installer " + version;
  // Overwrites the front instead of adding to it, so the size stays 65,536 bytes; the version in
  // this text is what makes two blobs differ.
  std::copy(head.begin(), head.end(), bytes.begin());
  return bytes;
}

// A body that names no account means the default one. Nothing comes back when the account is not
// stored, and the hooks turn that into a 404.
std::optional<User> account(Services& s, const Json& body) {
  return s.storage.user_by_account(body.value("account", "korrin-dev"));
}

// {"action": "expire" | "revoke", and "token", or "kind" ("desk"/"site") and/or "account"}
void change_tokens(Services& s, const Json& body, Response& res) {
  const std::string action = body.value("action", "");
  if (action != "expire" && action != "revoke")
    return send_failure(res, 400, "action: expire or revoke");
  std::vector<std::string> ids;
  if (body.contains("token")) {
    // A given token takes precedence, and `kind` and `account` are then not looked at. One whose
    // id cannot be read changes nothing and is answered with `changed` 0, not with an error.
    if (const auto jti = s.tokens.jti_of(body.value("token", ""))) ids.push_back(*jti);
  } else {
    // A kind other than the two names counts as none given.
    std::optional<TokenKind> kind;
    if (body.value("kind", "") == "desk") kind = TokenKind::Desk;
    if (body.value("kind", "") == "site") kind = TokenKind::Site;
    std::int64_t user_id = 0;
    // Tested first because `account` falls back to the default account, which would narrow a
    // request that names only a kind.
    if (body.contains("account")) {
      const auto user = account(s, body);
      if (!user) return send_failure(res, 404, "no such account");
      user_id = user->id;
    }
    ids = s.storage.token_ids(user_id, kind);
  }
  // Expiring puts the end one millisecond before the server clock's present, so the token is past
  // its time at once without being marked revoked. The clock may have been moved by its hook,
  // hence `s.clock` and not the system's time.
  for (const auto& jti : ids) {
    if (action == "revoke")
      s.storage.revoke_token(jti);
    else
      s.storage.set_token_expiry(jti, s.clock.now_ms() - 1);
  }
  send_data(res, {{"changed", ids.size()}});
}

// The fields apply in a fixed order: `advanceMs` is added to a `nowMs` from the same body, and
// `day` replaces the result of both. A body with none of them just reads the clock.
void set_clock(Services& s, const Json& body, Response& res) {
  if (body.contains("nowMs")) s.clock.set_now_ms(body["nowMs"].get<std::int64_t>());
  if (body.contains("advanceMs")) s.clock.advance_ms(body["advanceMs"].get<std::int64_t>());
  if (body.contains("day")) {
    // Noon of that day in China Standard Time.
    int y = 0;
    unsigned m = 0, d = 0;
    if (std::sscanf(body.value("day", "").c_str(), "%d-%u-%u", &y, &m, &d) != 3) {
      return send_failure(res, 400, "day: YYYY-MM-DD");
    }
    const std::chrono::sys_days days{std::chrono::year{y} / std::chrono::month{m} /
                                     std::chrono::day{d}};
    // `days` is midnight UTC, and noon at UTC+8 is 04:00 UTC, hence the four hours. The second day
    // of 1970 gives 86,400,000 + 14,400,000 = 100,800,000 ms.
    s.clock.set_now_ms(
        std::chrono::duration_cast<std::chrono::milliseconds>(days.time_since_epoch()).count() +
        4 * 3'600'000LL);
  }
  send_data(res, {{"nowMs", s.clock.now_ms()}, {"day", s.clock.day()}});
}

void set_latest(Services& s, const Json& body, Response& res) {
  // Starts from the stored document, so fields the body leaves out keep their values; with nothing
  // stored it starts empty.
  auto doc = Json::parse(s.storage.document("latest").value_or("{}"));
  if (body.contains("version")) {
    const std::string version = body["version"];
    doc["version"] = version;
    doc["path"] = "/downloads/korrin-tool-" + version + "-setup.exe";
    // The blob is stored before the document that names its path, so a client reading in between
    // is not sent to a file that is not there yet.
    s.storage.put_asset("download", doc["path"],
                        {"application/octet-stream", placeholder_installer(version)});
  }
  if (body.contains("changelog")) doc["changelog"] = body["changelog"];
  if (body.contains("minVersion")) doc["minVersion"] = body["minVersion"];
  // Has to come before the answer, which moves `doc` away.
  s.storage.put_document("latest", doc.dump());
  send_data(res, std::move(doc));
}

}  // namespace

void add_dev_routes(httplib::Server& server, Services& s, Origin origin) {
  // Every hook takes a JSON object; a malformed one is refused before the hook runs.
  const auto hook = [&server](const char* method, const char* path,
                              std::function<void(const Json&, Response&)> run) {
    // Holds its own copy of `run`, because the server calls the handler long after `hook` and this
    // function have returned.
    const auto handler = [run](const Request& req, Response& res) {
      // No body at all counts as {}, so hooks that need no fields can be called without one.
      const auto body =
          req.body.empty() ? std::optional<Json>(Json::object()) : json_object_body(req);
      if (!body) return send_failure(res, 400, "a JSON object is needed");
      // The hooks read fields without checking their types. A wrong type throws here and becomes a
      // 400 with the library's message; uncaught, it would end in the general 500.
      try {
        run(*body, res);
      } catch (const Json::exception& e) {
        send_failure(res, 400, e.what());
      }
    };
    // Made a std::string so that the text is compared and not the pointers. Whatever is neither
    // GET nor DELETE is registered as POST.
    if (std::string(method) == "GET")
      server.Get(path, handler);
    else if (std::string(method) == "DELETE")
      server.Delete(path, handler);
    else
      server.Post(path, handler);
  };

  hook("POST", "/__dev/login/approve", [&s](const Json& body, Response& res) {
    const auto user = account(s, body);
    if (!user) return send_failure(res, 404, "no such account");
    if (!s.storage.approve_login(body.value("state", ""), user->id, s.clock.now_ms())) {
      return send_failure(res, 409, "no pending login with that state");
    }
    send_json(res, 200, {{"success", true}});
  });
  hook("POST", "/__dev/token", [&s](const Json& body, Response& res) {
    const auto user = account(s, body);
    if (!user) return send_failure(res, 404, "no such account");
    // A site token is issued with the id of a desk token, so a desk token is made in either case;
    // asking for "site" thus leaves two new tokens. Any other kind returns the desk one.
    const auto desk = s.tokens.issue_desk(*user, "");
    const auto token =
        body.value("kind", "desk") == "site" ? s.tokens.issue_site(*user, desk.jti) : desk;
    send_data(res, {{"token", token.token}, {"expiresAt", token.expires_ms}});
  });
  hook("POST", "/__dev/tokens",
       [&s](const Json& body, Response& res) { change_tokens(s, body, res); });
  hook("POST", "/__dev/clock", [&s](const Json& body, Response& res) { set_clock(s, body, res); });
  // The fault may name another origin than the one this hook was called on; the shared list holds
  // the faults of all five.
  hook("POST", "/__dev/fault", [&s, origin](const Json& body, Response& res) {
    s.hooks.add_fault(fault_from_json(body, origin));
    send_json(res, 200, {{"success", true}});
  });
  // Clears the faults of every origin, not only those meant for this one.
  hook("DELETE", "/__dev/fault", [&s](const Json&, Response& res) {
    s.hooks.clear_faults();
    send_json(res, 200, {{"success", true}});
  });
  // The reports received so far, oldest first, each with the body as it arrived.
  hook("GET", "/__dev/reports", [&s](const Json&, Response& res) {
    Json list = Json::array();
    for (const auto& r : s.storage.reports()) {
      // An anonymous report shows null as its user.
      list.push_back({{"userId", r.user_id ? Json(*r.user_id) : Json()},
                      {"appVersion", r.app_version},
                      {"logCount", r.log_count},
                      {"bytes", r.bytes},
                      {"body", r.body}});
    }
    send_data(res, std::move(list));
  });
  hook("GET", "/__dev/counters",
       [&s](const Json&, Response& res) { send_data(res, s.hooks.counters()); });
  hook("POST", "/__dev/counters/reset", [&s](const Json&, Response& res) {
    s.hooks.reset_counters();
    send_json(res, 200, {{"success", true}});
  });
  hook("GET", "/__dev/login/checks", [&s](const Json&, Response& res) {
    send_data(
        res, {{"checks", s.login_guard.checks()}, {"peakConcurrent", s.login_guard.peak_checks()}});
  });
  // Runs the purge of expired rows now instead of at its next minute.
  hook("POST", "/__dev/purge", [&s](const Json&, Response& res) {
    // Goes by the server's clock, so rows can be made to expire by advancing it through the clock
    // hook first.
    purge_expired(s.storage, s.clock.now_ms());
    send_json(res, 200, {{"success", true}});
  });
  hook("POST", "/__dev/latest",
       [&s](const Json& body, Response& res) { set_latest(s, body, res); });
  hook("POST", "/__dev/review", [&s](const Json& body, Response& res) {
    const std::string status = body.value("status", "approved");
    // `status` is handed on as it came, "approved" when left out; a false result is answered as an
    // unknown song.
    if (!s.storage.set_review(body.value("songId", ""), status, s.clock.now_ms())) {
      return send_failure(res, 404, "曲谱不存在");
    }
    send_json(res, 200, {{"success", true}});
  });
}

void configure_origin(GuardedServer& server, Services& s, Origin origin) {
  // A connection may carry up to 100,000 requests and is dropped after 5 idle seconds between two
  // of them.
  server.set_keep_alive_max_count(100'000);
  server.set_keep_alive_timeout(5);
  server.set_tcp_nodelay(true);
  // Reports may reach 16 MiB; uploads carry at most 2 MiB of MIDI and a 5 MiB cover.
  server.set_payload_max_length(origin == kDesk ? 16 * 1024 * 1024 : 10 * 1024 * 1024);

  if (origin == kDesk || origin == kDaily || origin == kPic) {
    // The wildcard origin does not cover the authorization header, so it is allowed by name.
    server.set_common_headers(
        {{"Access-Control-Allow-Origin", "*"}, {"Access-Control-Expose-Headers", "X-Desk-Token"}});
    // Answers the browser's preflight for any path. Unless this reply names the authorization
    // header, a page on another origin cannot send its signed requests; the browser may reuse the
    // reply for 600 seconds.
    server.Options(".*", [](const Request&, Response& res) {
      res.status = 204;
      res.set_header("Access-Control-Allow-Headers", "authorization, content-type");
      res.set_header("Access-Control-Allow-Methods", "GET, POST, DELETE");
      res.set_header("Access-Control-Max-Age", "600");
    });
  }

  const bool hooks = s.config.test_hooks;
  server.set_pre_routing_handler([&s, origin, hooks](const Request& req, Response& res) {
    // Hook paths are neither counted nor faulted. Otherwise a fault on "*" would also catch the
    // DELETE that clears it, and reading the counters would change them.
    if (!hooks || req.path.rfind("/__dev/", 0) == 0)
      return httplib::Server::HandlerResponse::Unhandled;
    s.hooks.count(origin, req);
    // Handled skips the routes, as the fault has filled in `res`. A fault that only stalled gives
    // false, and the request then reaches its route as usual.
    return s.hooks.apply_fault(origin, req, res) ? httplib::Server::HandlerResponse::Handled
                                                 : httplib::Server::HandlerResponse::Unhandled;
  });
  // Errors without a body of their own get the envelope.
  server.set_error_handler(httplib::Server::HandlerWithResponse([](const Request&, Response& res) {
    // Answers that already have a body, such as a route's own failure message, pass through
    // untouched.
    if (!res.body.empty() || res.status < 400) return httplib::Server::HandlerResponse::Unhandled;
    const char* message = res.status == 404   ? "接口不存在"
                          : res.status == 413 ? "请求体过大"
                                              : "请求失败";
    // Carried over so that the envelope goes out under the status the error already had.
    const int status = res.status;
    send_failure(res, status, message);
    return httplib::Server::HandlerResponse::Handled;
  }));
  // The client gets a fixed text, and what the exception says is not passed on.
  server.set_exception_handler([](const Request&, Response& res, std::exception_ptr) {
    send_failure(res, 500, "服务暂时不可用，请稍后重试");
  });
  // Each origin gets its own set of hook routes, since `origin` is the default target of a fault
  // sent there.
  if (hooks) add_dev_routes(server, s, origin);
}

}  // namespace korrin::server
