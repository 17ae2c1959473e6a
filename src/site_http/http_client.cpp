/*
 * Performs HTTP requests with libcurl, one easy handle per call, so concurrent calls have only the
 * share handle and the options in common. create() initialises libcurl once for the process and
 * builds the share for connections, DNS results and TLS sessions. perform() then sets up a handle,
 * lets on_header and on_body record progress in a Transfer on its own stack, and turns the result
 * into a response or a classified failure. The flags those callbacks leave behind decide the
 * failure's kind, because libcurl's code alone does not tell the cases apart.
 */
#include "site_http/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <mutex>

namespace korrin::site {

namespace {

// One lock per kind of data the transfers share.
using ShareLocks = std::array<std::mutex, CURL_LOCK_DATA_LAST>;

// libcurl calls this from whichever thread needs the shared data, and `data` is the index of the
// mutex. The access mode is ignored, so readers exclude each other too.
void lock_shared(CURL*, curl_lock_data data, curl_lock_access, void* user) {
  (*static_cast<ShareLocks*>(user))[data].lock();
}

void unlock_shared(CURL*, curl_lock_data data, void* user) {
  (*static_cast<ShareLocks*>(user))[data].unlock();
}

}  // namespace

struct HttpClient::Shared {
  CURLSH* handle = nullptr;
  ShareLocks locks;

  // The destructor's body runs before the members are destroyed, so the mutexes still exist while
  // curl_share_cleanup uses the lock callbacks.
  ~Shared() {
    if (handle != nullptr) curl_share_cleanup(handle);
  }
};

namespace {

struct Transfer {
  CURL* easy = nullptr;
  std::string body;
  std::size_t max_body = 0;
  bool too_large = false;
  bool headers_done = false;
};

// The body never grows past max_body, so the subtraction cannot wrap. With a limit of 10 and 8
// bytes held, a chunk of 2 is appended and a chunk of 3 is refused whole. libcurl reports the
// refusal as a plain write error, which is why too_large is recorded.
std::size_t on_body(char* data, std::size_t, std::size_t size, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  if (size > transfer.max_body - transfer.body.size()) {
    transfer.too_large = true;
    return 0;  // stops the transfer: nothing beyond the limit is ever held
  }
  transfer.body.append(data, size);
  return size;
}

// libcurl hands over one header line per call, and the blank line is just its line ending, at most
// 2 bytes. After a 100 answer the status is below 200, so the flag waits for the real answer.
std::size_t on_header(char*, std::size_t, std::size_t size, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  // The blank line after the final answer's headers (interim 1xx answers have their own).
  if (size <= 2) {
    long status = 0;
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 200) transfer.headers_done = true;
  }
  return size;
}

class HeaderList {
 public:
  HeaderList() = default;
  HeaderList(const HeaderList&) = delete;
  HeaderList& operator=(const HeaderList&) = delete;
  ~HeaderList() { curl_slist_free_all(head_); }
  void add(const std::string& line) {
    // A failed append returns null and leaves the old list intact; assigning that null to head_
    // would leak the list.
    if (curl_slist* longer = curl_slist_append(head_, line.c_str())) head_ = longer;
  }
  curl_slist* get() const { return head_; }

 private:
  curl_slist* head_ = nullptr;
};
struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MimeDeleter {
  void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};

bool has_header(const HttpRequest& request, std::string_view name) {
  for (const auto& [key, value] : request.headers) {
    if (key.size() == name.size() &&
        std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) {
          // The casts matter because tolower is undefined for negative values, which a signed char
          // can hold.
          return std::tolower(static_cast<unsigned char>(a)) ==
                 std::tolower(static_cast<unsigned char>(b));
        }))
      return true;
  }
  return false;
}

}  // namespace

Result<std::shared_ptr<HttpClient>> HttpClient::create(HttpClientOptions options) {
  static std::once_flag global_init;
  static CURLcode global_result = CURLE_OK;
  // The result is static, so when the one initialisation fails, each later create() reports the
  // same error.
  std::call_once(global_init, [] { global_result = curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (global_result != CURLE_OK) return Error{curl_easy_strerror(global_result)};

  auto shared = std::make_unique<Shared>();
  shared->handle = curl_share_init();
  if (shared->handle == nullptr) return Error{"curl_share_init failed"};
  // The callbacks and their mutexes are in place before any data is shared. On an early return
  // below, Shared's destructor releases the handle.
  curl_share_setopt(shared->handle, CURLSHOPT_LOCKFUNC, lock_shared);
  curl_share_setopt(shared->handle, CURLSHOPT_UNLOCKFUNC, unlock_shared);
  curl_share_setopt(shared->handle, CURLSHOPT_USERDATA, &shared->locks);
  for (curl_lock_data data :
       {CURL_LOCK_DATA_CONNECT, CURL_LOCK_DATA_DNS, CURL_LOCK_DATA_SSL_SESSION}) {
    const CURLSHcode code = curl_share_setopt(shared->handle, CURLSHOPT_SHARE, data);
    if (code != CURLSHE_OK) return Error{curl_share_strerror(code)};
  }
  return std::shared_ptr<HttpClient>(new HttpClient(std::move(options), std::move(shared)));
}

HttpClient::HttpClient(HttpClientOptions options, std::unique_ptr<Shared> shared)
    : options_(std::move(options)), shared_(std::move(shared)) {}

HttpClient::~HttpClient() = default;

HttpOutcome HttpClient::perform(const HttpRequest& request) const {
  HttpOutcome outcome;
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) {
    outcome.failure.text = "curl_easy_init failed";
    return outcome;
  }
  CURL* e = easy.get();
  Transfer transfer{e, {}, request.max_body};
  char error_text[CURL_ERROR_SIZE] = {};

  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(e, CURLOPT_SHARE, shared_->handle);
  // Keeps libcurl from using signals for time-outs, which are not usable with many threads.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(options_.timeout.count()));
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  // A 3xx answer therefore comes back as an ordinary response, with its target in redirect_url.
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options_.extra_ca_file.empty() && std::filesystem::exists(options_.extra_ca_file)) {
    // CAINFO alone would replace the system's certificates; the folder keeps them trusted.
    curl_easy_setopt(e, CURLOPT_CAINFO, options_.extra_ca_file.c_str());
    curl_easy_setopt(e, CURLOPT_CAPATH, "/etc/ssl/certs");
  }
  // This refuses a body whose announced length is over the limit before reading it; on_body covers
  // bodies that announce no length.
  curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_body));
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &transfer);

  // "Name:" with nothing after it removes a header libcurl would add on its own.
  HeaderList headers;
  for (const auto& [name, value] : request.headers) headers.add(name + ": " + value);
  headers.add("Accept:");
  // Without this libcurl may announce a larger body with "Expect: 100-continue" and pause for the
  // server's consent before sending it.
  headers.add("Expect:");

  std::unique_ptr<curl_mime, MimeDeleter> mime;
  if (!request.form.empty()) {
    mime.reset(curl_mime_init(e));
    for (const FormPart& part : request.form) {
      curl_mimepart* added = curl_mime_addpart(mime.get());
      curl_mime_name(added, part.name.c_str());
      // The explicit size lets file contents hold zero bytes, and libcurl copies the data into the
      // part.
      curl_mime_data(added, part.value.data(), part.value.size());
      if (part.filename) curl_mime_filename(added, part.filename->c_str());
      if (!part.content_type.empty()) curl_mime_type(added, part.content_type.c_str());
    }
    curl_easy_setopt(e, CURLOPT_MIMEPOST, mime.get());
  } else if (request.body || request.method == "POST" || request.method == "PUT" ||
             request.method == "PATCH") {
    // A method that carries a body says how long it is, even when there is none.
    const std::string& body = request.body ? *request.body : std::string();
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    // libcurl keeps this pointer without copying, and `body` ends with this block, so the pointer
    // is taken from the request, which lives through the transfer.
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, request.body ? request.body->c_str() : "");
    // POSTFIELDS would otherwise make libcurl add its form-encoded content type.
    if (!has_header(request, "Content-Type")) headers.add("Content-Type:");
    // POSTFIELDS also selects POST, so the method's name has to be put back for PUT or PATCH.
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  } else if (request.method != "GET") {
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());

  const CURLcode code = curl_easy_perform(e);
  // Success here means a complete answer with any status; a 404 or 500 is a response, not a
  // failure.
  if (code == CURLE_OK) {
    HttpResponse response;
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &response.status);
    char* location = nullptr;
    curl_easy_getinfo(e, CURLINFO_REDIRECT_URL, &location);
    // The string belongs to the easy handle, so it is copied before the handle is cleaned up.
    if (location != nullptr) response.redirect_url = location;
    response.body = std::move(transfer.body);
    outcome.response = std::move(response);
    return outcome;
  }
  outcome.failure.text = error_text[0] != '\0' ? error_text : curl_easy_strerror(code);
  // The size test comes first: a body stopped by on_body has its headers done as well and would
  // otherwise count as Read.
  if (transfer.too_large || code == CURLE_FILESIZE_EXCEEDED)
    outcome.failure.kind = HttpFailure::Kind::TooLarge;
  else if (transfer.headers_done)
    outcome.failure.kind = HttpFailure::Kind::Read;
  return outcome;
}

}  // namespace korrin::site
