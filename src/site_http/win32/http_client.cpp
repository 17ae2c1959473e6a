// The HTTP client over WinHTTP, with the rules of the libcurl one: redirects are never followed
// (the answer comes back with its resolved Location), only http and https are spoken, TLS is
// always verified by the system, no cookie is kept, nothing of our own is added to the request
// (no Accept, no User-Agent), bodies stop at their limit while they are read, and the whole
// request has one deadline.
//
// The extra CA file of development builds is not read here: Windows trusts what its certificate
// store trusts.
#include <windows.h>

#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <random>

#include "common/win32/windows_error.h"
#include "common/win32/wide_text.h"
#include "site_http/http_client.h"

namespace korrin::site {

// Owns the WinHTTP session handle. The null check covers a failed WinHttpOpen, after which
// create() drops this object with no handle to close.
struct HttpClient::Shared {
  HINTERNET session = nullptr;
  ~Shared() {
    if (session != nullptr) WinHttpCloseHandle(session);
  }
};

namespace {

using korrin::win32::narrow;
using korrin::win32::widen;
using Clock = std::chrono::steady_clock;

// WinHTTP's own error codes have their texts in winhttp.dll.
std::string error_text(DWORD code) {
  if (code >= WINHTTP_ERROR_BASE && code <= WINHTTP_ERROR_LAST) {
    wchar_t* buffer = nullptr;
    // ALLOCATE_BUFFER makes the system allocate the text and store its address in buffer, hence
    // the cast of a pointer to a pointer. IGNORE_INSERTS leaves placeholders such as %1 as they
    // are, because no arguments are passed for them.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE |
            FORMAT_MESSAGE_IGNORE_INSERTS,
        GetModuleHandleW(L"winhttp.dll"), code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = length ? std::wstring(buffer, length) : std::wstring();
    // The buffer came from LocalAlloc and needs LocalFree. If the lookup failed it is still null,
    // which LocalFree accepts.
    LocalFree(buffer);
    // System messages end in a line break, which would otherwise land in the middle of the
    // caller's error text.
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
      text.pop_back();
    if (!text.empty()) return narrow(text);
    if (code == ERROR_WINHTTP_TIMEOUT) return "The operation timed out";
    return "WinHTTP error " + std::to_string(code);
  }
  return windows_error_text(code);
}

// Closes a WinHTTP handle at scope end, so perform() can return early from any step. Copying is
// deleted because two owners would close the same handle twice.
struct Handle {
  HINTERNET value = nullptr;
  Handle() = default;
  explicit Handle(HINTERNET h) : value(h) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (value != nullptr) WinHttpCloseHandle(value);
  }
};

struct Target {
  bool secure = false;
  std::wstring host;
  INTERNET_PORT port = 0;
  std::wstring path;  // path and query
};

// Splits a URL into what WinHttpConnect and WinHttpOpenRequest need; empty when the URL cannot be
// parsed or has a scheme other than http and https.
std::optional<Target> crack(const std::string& url) {
  const std::wstring wide = widen(url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  // A length of -1 with a null pointer asks for that part as a pointer into the input text instead
  // of a copy. These pointers lead into wide and are not null-terminated, so each part is copied
  // below with its length while wide is still alive.
  parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength =
      static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(wide.c_str(), static_cast<DWORD>(wide.size()), 0, &parts)) return {};
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) return {};
  Target target;
  target.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  target.host.assign(parts.lpszHostName, parts.dwHostNameLength);
  target.port = parts.nPort;
  target.path.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
  // The query arrives separately from the path: for a URL ending in /a?b=1 the path is /a and the
  // extra info is ?b=1, which join to /a?b=1.
  target.path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (target.path.empty()) target.path = L"/";
  return target;
}

// A Location resolved against the request URL, as a browser would for the common forms.
std::string resolve_location(const std::string& base, const std::string& location) {
  if (location.starts_with("http://") || location.starts_with("https://")) return location;
  const std::size_t scheme_end = base.find("://");
  if (scheme_end == std::string::npos) return location;
  // A location that starts with // keeps just the scheme of the base. scheme_end + 1 includes the
  // colon, so an https base contributes "https:".
  if (location.starts_with("//")) return base.substr(0, scheme_end + 1) + location;
  // The search starts behind "://" so that its slashes are not taken for the start of the path.
  // Without a path, query or fragment the result is npos, and the whole base is the origin.
  const std::size_t authority_end = base.find_first_of("/?#", scheme_end + 3);
  const std::string origin = base.substr(0, authority_end);
  if (location.starts_with("/")) return origin + location;
  std::string path = authority_end == std::string::npos ? "/" : base.substr(authority_end);
  path = path.substr(0, path.find_first_of("?#"));
  // A relative location replaces what follows the last slash of the base path: with base path
  // /a/b?x=1 and location c, the query is cut first, /a/ remains, and the result ends in /a/c.
  return origin + path.substr(0, path.rfind('/') + 1) + location;
}

// A multipart/form-data body and its boundary.
std::string multipart_body(const std::vector<FormPart>& form, std::string& boundary) {
  std::random_device random;
  boundary = "------------------------korrin" + std::to_string(random()) + std::to_string(random());
  std::string body;
  for (const FormPart& part : form) {
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + part.name + "\"";
    if (part.filename) body += "; filename=\"" + *part.filename + "\"";
    body += "\r\n";
    if (!part.content_type.empty()) body += "Content-Type: " + part.content_type + "\r\n";
    body += "\r\n" + part.value + "\r\n";
  }
  body += "--" + boundary + "--\r\n";
  return body;
}

int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  // WinHTTP takes a timeout of 0 as no timeout at all, so a deadline that has just passed becomes
  // 1 ms instead of an endless wait.
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 1));
}

void set_timeouts(HINTERNET request, Clock::time_point deadline) {
  const int left = remaining_ms(deadline);
  // The four values limit name resolution, connecting, sending and receiving, each with the time
  // left at this moment.
  WinHttpSetTimeouts(request, left, left, left, left);
}

std::optional<std::wstring> query_header(HINTERNET request, DWORD what) {
  DWORD size = 0;
  // The first call has no buffer and is expected to fail, leaving the needed size in bytes,
  // terminator included. Any other error, such as a missing header, gives an empty result.
  WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &size,
                      WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return std::nullopt;
  std::wstring value(size / sizeof(wchar_t), L'\0');
  if (!WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &size,
                           WINHTTP_NO_HEADER_INDEX))
    return std::nullopt;
  // After success size no longer counts the terminator. For the value 300 the first call asks for
  // 8 bytes, so 4 characters are allocated; the second reports 6, and 3 remain.
  value.resize(size / sizeof(wchar_t));
  return value;
}

}  // namespace

Result<std::shared_ptr<HttpClient>> HttpClient::create(HttpClientOptions options) {
  auto shared = std::make_unique<Shared>();
  // The null agent keeps a User-Agent header from being sent. Flags of 0 make the session
  // synchronous, and perform() depends on that: each of its calls returns once its step is
  // finished.
  shared->session = WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                WINHTTP_NO_PROXY_BYPASS, 0);
  if (shared->session == nullptr) return Error{error_text(GetLastError())};
  DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
  WinHttpSetOption(shared->session, WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof never);
  return std::shared_ptr<HttpClient>(new HttpClient(std::move(options), std::move(shared)));
}

HttpClient::HttpClient(HttpClientOptions options, std::unique_ptr<Shared> shared)
    : options_(std::move(options)), shared_(std::move(shared)) {}

// Defined here because destroying the unique_ptr needs the complete Shared, which is defined in
// this source file.
HttpClient::~HttpClient() = default;

HttpOutcome HttpClient::perform(const HttpRequest& request) const {
  HttpOutcome outcome;
  const Clock::time_point deadline = Clock::now() + options_.timeout;
  // Callers pass GetLastError() as an argument, so it is read before the handles are closed on
  // return and can no longer overwrite it.
  const auto fail = [&](HttpFailure::Kind kind, DWORD code) {
    outcome.failure = {kind, error_text(code)};
    return outcome;
  };
  const std::optional<Target> target = crack(request.url);
  if (!target) return fail(HttpFailure::Kind::Send, ERROR_WINHTTP_UNRECOGNIZED_SCHEME);

  // Declared before the request handle, so it is destroyed after it: the request closes first,
  // then its connection.
  Handle connection(WinHttpConnect(shared_->session, target->host.c_str(), target->port, 0));
  if (connection.value == nullptr) return fail(HttpFailure::Kind::Send, GetLastError());
  Handle http(WinHttpOpenRequest(
      connection.value, widen(request.method).c_str(), target->path.c_str(), nullptr,
      WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, target->secure ? WINHTTP_FLAG_SECURE : 0));
  if (http.value == nullptr) return fail(HttpFailure::Kind::Send, GetLastError());
  DWORD features = WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_COOKIES;
  WinHttpSetOption(http.value, WINHTTP_OPTION_DISABLE_FEATURE, &features, sizeof features);
  set_timeouts(http.value, deadline);

  std::wstring headers;
  for (const auto& [name, value] : request.headers) headers += widen(name + ": " + value) + L"\r\n";
  std::string body;
  // A form takes precedence: when it has parts, request.body is ignored.
  if (!request.form.empty()) {
    std::string boundary;
    body = multipart_body(request.form, boundary);
    headers += widen("Content-Type: multipart/form-data; boundary=" + boundary) + L"\r\n";
  } else if (request.body) {
    body = *request.body;
  }
  if (!headers.empty() &&
      !WinHttpAddRequestHeaders(http.value, headers.c_str(), static_cast<DWORD>(headers.size()),
                                WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE))
    return fail(HttpFailure::Kind::Send, GetLastError());

  // WinHTTP reads the body from this memory while it sends, so body has to live until the response
  // has been received. Failures up to and including the response headers count as Send; those
  // while reading the body count as Read.
  if (!WinHttpSendRequest(http.value, WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                          body.empty() ? WINHTTP_NO_REQUEST_DATA : body.data(),
                          static_cast<DWORD>(body.size()), static_cast<DWORD>(body.size()), 0) ||
      !WinHttpReceiveResponse(http.value, nullptr))
    return fail(HttpFailure::Kind::Send, GetLastError());

  HttpResponse response;
  DWORD status = 0;
  DWORD size = sizeof status;
  WinHttpQueryHeaders(http.value, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                      WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
  response.status = static_cast<long>(status);
  if (status >= 300 && status < 400) {
    if (auto location = query_header(http.value, WINHTTP_QUERY_LOCATION))
      response.redirect_url = resolve_location(request.url, narrow(*location));
  }
  // A declared length above the limit ends the request before any of the body is read. Answers
  // without a Content-Length are stopped by the check in the loop.
  if (auto length = query_header(http.value, WINHTTP_QUERY_CONTENT_LENGTH)) {
    if (std::stoull(narrow(*length)) > request.max_body)
      return fail(HttpFailure::Kind::TooLarge, ERROR_WINHTTP_HEADER_SIZE_OVERFLOW);
  }

  char buffer[64 * 1024];
  while (true) {
    // Each read may finish within its own timeout, so a server that sends a few bytes at a time
    // could keep the loop going. This check ends it: with a 20 s timeout and data every 5 s, no
    // read starts after 20 s.
    if (Clock::now() >= deadline) return fail(HttpFailure::Kind::Read, ERROR_WINHTTP_TIMEOUT);
    set_timeouts(http.value, deadline);
    DWORD got = 0;
    if (!WinHttpReadData(http.value, buffer, sizeof buffer, &got))
      return fail(HttpFailure::Kind::Read, GetLastError());
    // A successful read of zero bytes is the end of the body.
    if (got == 0) break;
    // The body never exceeds max_body here, so the subtraction cannot wrap. With a limit of 100000
    // and 65536 bytes stored, 34464 more still fit and 34465 are too many.
    if (got > request.max_body - response.body.size())
      return fail(HttpFailure::Kind::TooLarge, ERROR_WINHTTP_HEADER_SIZE_OVERFLOW);
    response.body.append(buffer, got);
  }
  // The response is handed over only after the whole body was read, so a failed outcome carries no
  // partial body.
  outcome.response = std::move(response);
  return outcome;
}

}  // namespace korrin::site
