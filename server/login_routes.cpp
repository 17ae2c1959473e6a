// The login of the desk service: a state, an authorisation form the user fills in the system
// browser, and the poll that hands the new desk token out once.
#include "crypto.h"
#include "http_util.h"
#include "routes.h"
#include "wire.h"

namespace korrin::server {
namespace {

using httplib::Request;
using httplib::Response;

// Also reported to the program as expiresIn, in seconds: 600.
constexpr std::int64_t kStateLifeMs = 10LL * 60 * 1000;
// Live login states one client may hold at once, and everyone together.
constexpr Quota kStateQuota{.per_client = 20, .total = 10'000};
// The player compares this code by eye; no route here finds a login by it, so it can be short.
constexpr std::size_t kCodeLength = 4;

std::string authorize_url(Services& s, const std::string& state) {
  return s.bases[kDesk] + "/oauth/authorize?state=" + state;
}

// False for a missing state, so callers may dereference `st` once this holds. A state whose expiry
// equals the current time is already expired.
bool live(Services& s, const std::optional<LoginState>& st) {
  return st && st->expires_ms > s.clock.now_ms();
}

// Inserts `body` as it stands, so callers must escape every value they put into it.
void page(Response& res, int status, const std::string& body) {
  res.status = status;
  res.set_header("Cache-Control", "no-store");
  // No other page may show the form inside its own, where it could be dressed up or clicked for
  // the player.
  res.set_header("Content-Security-Policy",
                 "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; "
                 "frame-ancestors 'none'");
  // Says the same as frame-ancestors, for browsers that do not know that directive.
  res.set_header("X-Frame-Options", "DENY");
  res.set_content(
      "<!doctype html><html lang=\"zh-CN\"><head><meta "
      "charset=\"utf-8\"><title>Korrin账号授权</title>"
      "<style>body{font-family:sans-serif;max-width:26rem;margin:3rem auto;padding:0 1rem}"
      "label{display:block;margin:.8rem 0}input{width:100%;padding:.4rem}"
      "button{margin-top:1rem;padding:.5rem 2rem}.error{color:#b33}"
      ".code{font:bold 2rem monospace;letter-spacing:.3em}</style></head><body>" +
          body + "</body></html>",
      "text/html; charset=utf-8");
}

// The form shows the code the program shows, so the player can tell that the program asking is
// their own and not someone else's whose link they were sent.
void form(Response& res, int status, const LoginState& st, const std::string& account,
          const std::string& error) {
  // The state travels in a hidden field, so the post finds the same login again. After a failed
  // try the account is filled in again, the password is not.
  page(
      res, status,
      "<h1>登录 Korrin工具</h1><p>Korrin工具请求使用你的Korrin账号。请确认Korrin工具中显示的登录码"
      "与下面一致，不一致时请勿授权。</p><p class=\"code\">" +
          html_escape(st.code) + "</p>" +
          (error.empty() ? std::string() : "<p class=\"error\">" + html_escape(error) + "</p>") +
          "<form method=\"post\" action=\"/oauth/authorize\">"
          "<input type=\"hidden\" name=\"state\" value=\"" +
          html_escape(st.state) +
          "\">"
          "<label>账号<input name=\"account\" autocomplete=\"username\" value=\"" +
          html_escape(account) +
          "\"></label><label>密码<input name=\"password\" type=\"password\" "
          "autocomplete=\"current-password\"></label><button type=\"submit\">授权</button></form>");
}

// One answer for unknown, expired and already approved states alike, so the page does not tell
// which it was.
void gone(Response& res) {
  page(res, 410, "<h1>登录链接已失效</h1><p>请回到Korrin工具重新登录。</p>");
}

}  // namespace

void add_login_routes(httplib::Server& server, Services& s) {
  server.Post("/api/oauth/start", [&s](const Request& req, Response& res) {
    LoginState st;
    st.state = random_hex(16);  // 128 bits
    st.short_code = random_base62(10);
    st.code = random_code(kCodeLength);
    const auto now = s.clock.now_ms();
    st.expires_ms = now + kStateLifeMs;
    // The quota is judged by the same call that stores the state, and the codes are sent out only
    // when it was kept.
    switch (s.storage.add_login_state(st, req.remote_addr, now, kStateQuota)) {
      case QuotaOutcome::ClientLimit:
        return send_failure(res, 429, "登录请求过于频繁，请稍后再试");
      case QuotaOutcome::Full:
        return send_failure(res, 503, "服务繁忙，请稍后重试");
      case QuotaOutcome::Kept:
        break;
    }
    send_json(res, 200,
              {{"success", true},
               {"state", st.state},
               {"loginCode", st.code},
               {"authorizeUrl", authorize_url(s, st.state)},
               {"shortUrl", s.bases[kDesk] + "/s/" + st.short_code},
               {"expiresIn", kStateLifeMs / 1000}});
  });

  // Polled by the program until the login ends. Errors are sent with status 200 too, so the
  // program has to read "success" and "status" from the body.
  server.Get("/api/oauth/status", [&s](const Request& req, Response& res) {
    const auto st = s.storage.login_state(req.get_param_value("state"));
    const auto error = [&res](const char* message) {
      send_json(res, 200, {{"success", false}, {"status", "error"}, {"message", message}});
    };
    if (!st) return error("登录状态无效，请重试");
    // Tested before expiry, so a login already collected is reported as such even after its ten
    // minutes are over.
    if (st->delivered) return error("登录结果已领取，请重新登录");
    if (!live(s, st)) return error("登录已过期，请重试");
    if (!st->user_id) return send_json(res, 200, {{"success", true}, {"status", "pending"}});
    // Two polls can both get past the test of `delivered` above. The token is issued only after
    // this call returns true, so it must stay ahead of issue_desk().
    if (!s.storage.deliver_login(st->state)) return error("登录结果已领取，请重新登录");
    const auto user = s.storage.user_by_id(*st->user_id);
    const auto token = s.tokens.issue_desk(*user, "");
    send_json(res, 200,
              {{"success", true},
               {"status", "ok"},
               {"token", token.token},
               {"user", user_json(*user, s)}});
  });

  server.Get("/oauth/authorize", [&s](const Request& req, Response& res) {
    const std::string state = req.get_param_value("state");
    const auto st = s.storage.login_state(state);
    // An approved login gets no second form, even while its state is still live.
    if (!live(s, st) || st->user_id) return gone(res);
    form(res, 200, *st, "", "");
  });

  server.Post("/oauth/authorize", [&s](const Request& req, Response& res) {
    const std::string state = req.get_param_value("state");
    const std::string account = req.get_param_value("account");
    const auto st = s.storage.login_state(state);
    if (!live(s, st) || st->user_id) return gone(res);
    const std::string& client = req.remote_addr;
    // Comes before the password check, so a try that has to wait takes up no check slot and is not
    // counted as another failure. The header is rounded up to whole seconds: 1,500 ms gives 2.
    if (const auto wait = s.login_guard.wait_ms(account, client); wait > 0) {
      res.set_header("Retry-After", std::to_string((wait + 999) / 1000));
      return form(res, 429, *st, account, "尝试次数过多，请 " + wait_text(wait) + "后再试");
    }
    const auto user = s.storage.user_by_account(account);
    // An unknown account is passed as null and ends as Mismatch, with the same message and status
    // as a wrong password. Match therefore implies that `user` is set, which the code after the
    // switch relies on.
    switch (s.login_guard.check(user ? &user->password_hash : nullptr,
                                req.get_param_value("password"))) {
      // No password was tested, so this does not count as a failure.
      case LoginGuard::Check::Busy:
        return form(res, 503, *st, account, "服务繁忙，请稍后重试");
      case LoginGuard::Check::Mismatch:
        s.login_guard.failed(account, client);
        return form(res, 403, *st, account, "账号或密码错误");
      case LoginGuard::Check::Match:
        s.login_guard.succeeded(account);
        break;
    }
    // The clock is read again because the check may have waited up to ten seconds for a slot, and
    // the state can run out meanwhile. When the storage refuses the approval, the player sees the
    // expired page although the password was right.
    if (!s.storage.approve_login(state, user->id, s.clock.now_ms())) return gone(res);
    page(res, 200,
         "<h1>授权成功</h1><p>" + html_escape(user->nickname) +
             "，你已登录Korrin工具，可以关闭此页面并回到程序。</p>");
  });

  // Leads to the same form address that the start answer gives in full, so the short link needs to
  // carry only its ten characters. An unknown code gets the same 410 page as an expired login.
  server.Get("/s/([0-9A-Za-z]{1,32})", [&s](const Request& req, Response& res) {
    const auto state = s.storage.state_for_short_code(req.matches[1]);
    if (!state) return gone(res);
    res.set_redirect(authorize_url(s, *state), 302);
  });
}

}  // namespace korrin::server
