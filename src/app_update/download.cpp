/*
 * Downloads an installer with curl, hashing the bytes as they are written, and publishes the file
 * by renaming it once every check has passed. download_app_update validates the request and sets
 * up the curl handle, then hands control to a Transfer. Curl feeds the body to Transfer::take,
 * whose first call runs start to check the answer and create the file; finish then verifies,
 * renames and records the result. Errors raised inside the callbacks travel out through failure_,
 * because curl itself only learns that the write was refused. Whatever way the Transfer ends, its
 * destructor removes a file still under its temporary name.
 */
#include "app_update/download.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <random>

#include "app_update/installer_name.h"
#include "app_update/progress.h"
#include "app_update/tidy.h"
#include "app_update/update_dir.h"

namespace korrin::app_update {
namespace {

constexpr const char* kSizeAbnormal = "安装包体积异常";
constexpr const char* kSaveFailed = "保存安装包失败: ";

// Uppercase digits are refused, because finish compares this text directly with a digest it writes
// in lowercase.
bool is_sha256_hex(const std::string& text) {
  return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

std::string trim(const std::string& text) {
  constexpr const char* kSpace = " \t\r\n\v\f";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string::npos) return {};
  // For "  1.2.0\n" the first kept index is 2 and the last is 6, so the length is 6 - 2 + 1 = 5.
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// Four random words of eight hex digits give 32 characters. Each word is read from its low end, so
// 0x1234abcd becomes "dcba4321".
std::string random_suffix() {
  std::random_device device;
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string suffix;
  for (int i = 0; i < 4; ++i) {
    auto word = device();
    for (int k = 0; k < 8; ++k, word >>= 4) suffix += kDigits[word & 15];
  }
  return suffix;
}

// Adds the certificates of a PEM file to the ones the TLS library already trusts.
CURLcode trust_extra_ca(CURL*, void* ssl_context, void* file) {
  // BIO_free runs on every return path, so the file is closed even when no certificate could be
  // read.
  std::unique_ptr<BIO, decltype(&BIO_free)> pem(BIO_new_file(static_cast<const char*>(file), "r"),
                                                BIO_free);
  if (!pem) return CURLE_SSL_CACERT_BADFILE;
  X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(ssl_context));
  int added = 0;
  while (X509* certificate = PEM_read_bio_X509(pem.get(), nullptr, nullptr, nullptr)) {
    // The store takes its own reference to the certificate, which is why ours is released right
    // after.
    added += X509_STORE_add_cert(store, certificate) == 1;
    X509_free(certificate);
  }
  // A file that adds no certificate counts as an error, so a wrong path or an empty file stops the
  // connection instead of being ignored.
  return added > 0 ? CURLE_OK : CURLE_SSL_CACERT_BADFILE;
}

// One download in flight: the file under its temporary name, the count and the digest so far.
class Transfer {
 public:
  // The temporary name is built from the member final_name_, not the moved-from parameter, and
  // relies on final_name_ being declared before temporary_name_. The pacer's time is a placeholder
  // that start replaces.
  Transfer(const DownloadRequest& request, const DownloadEnv& env, std::string final_name)
      : request_(request),
        env_(env),
        final_name_(std::move(final_name)),
        temporary_name_("." + final_name_ + kPartMarker + random_suffix()),
        digest_(EVP_MD_CTX_new(), EVP_MD_CTX_free),
        pacer_(std::chrono::steady_clock::time_point{}) {}

  ~Transfer() { discard(); }

  Result<std::string> run(CURL* curl) {
    curl_ = curl;
    const CURLcode code = curl_easy_perform(curl);
    // Checked before curl's code: a refused write reaches curl as a general write error, while
    // failure_ holds the actual reason.
    if (failure_) return *failure_;
    if (code != CURLE_OK) {
      // The buffer usually has the more specific text; it stays empty when curl wrote nothing
      // there, and the generic text for the code is used.
      const std::string cause = error_buffer_[0] ? error_buffer_ : curl_easy_strerror(code);
      return Error{(started_ ? "读取安装包失败: " : "下载失败: ") + cause};
    }
    // An answer without a body never reached the write callback.
    if (!started_ && !start()) return *failure_;
    return finish();
  }

  // A static function, since curl takes a plain C callback and passes the object back as `self`.
  // Returning fewer bytes than were offered makes curl abort the transfer.
  static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self) {
    return static_cast<Transfer*>(self)->take(data, size * count) ? size * count : 0;
  }

  char* error_buffer() { return error_buffer_; }

 private:
  // Returns false so that a check can record its error and leave with a single `return fail(...)`.
  bool fail(std::string text) {
    failure_ = Error{std::move(text)};
    return false;
  }

  // The answer's status and size, checked before a byte is kept.
  bool start() {
    // Set before the checks, so start runs at most once even when it fails.
    started_ = true;
    long status = 0;
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299) return fail("下载失败: HTTP " + std::to_string(status));
    // Curl reports -1 when the server gave no length, so an unknown length is refused together
    // with zero.
    curl_off_t length = -1;
    curl_easy_getinfo(curl_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    // Without an exact length a dropped connection would look like a complete download.
    if (length <= 0 || static_cast<std::uint64_t>(length) > kMaxInstallerBytes)
      return fail(kSizeAbnormal);
    total_ = static_cast<std::uint64_t>(length);
    // A size that differs from the announced one ends the download before the directory is opened
    // or a file is created.
    if (request_.size && *request_.size != total_) return fail(kVerificationFailed);

    auto dir = UpdateDir::open(env_.cache_home);
    if (!dir) return fail(dir.error());
    // Kept as a member because finish renames, and discard unlinks, relative to this directory's
    // descriptor.
    dir_.emplace(std::move(*dir));
    // Executable by its owner only: upgrader runs the installer itself once its digest matches.
    fd_ = ::openat(dir_->fd(), temporary_name_.c_str(),
                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (fd_ < 0) return fail(kSaveFailed + std::string(std::strerror(errno)));
    if (!digest_ || EVP_DigestInit_ex(digest_.get(), EVP_sha256(), nullptr) != 1)
      return fail(kSaveFailed + std::string("SHA-256"));
    // Nothing is counted yet, so this first event reports 0 of total_.
    emit_progress();
    pacer_ = ProgressPacer(env_.now());
    return true;
  }

  bool take(const char* data, std::size_t length) {
    if (!started_ && !start()) return false;
    received_ += length;
    // Checked before writing, so the excess never reaches the disk: with total_ 5000 and 4096
    // bytes received, a chunk of 1000 makes 5096 and fails.
    if (received_ > total_ || received_ > kMaxInstallerBytes) return fail(kSizeAbnormal);
    // write may accept only part of the chunk, so the loop continues from the first unwritten byte
    // and retries after a signal.
    for (std::size_t written = 0; written < length;) {
      const ssize_t n = ::write(fd_, data + written, length - written);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return fail(kSaveFailed + std::string(std::strerror(errno)));
      written += static_cast<std::size_t>(n);
    }
    // Runs once the whole chunk is written, so the digest covers the same bytes in the same order
    // as the file.
    EVP_DigestUpdate(digest_.get(), data, length);
    if (pacer_.due(env_.now())) emit_progress();
    return true;
  }

  // The order matters: data is synced and checked while the file still has its temporary name, and
  // the final name appears only afterwards. Each early return leaves the cleanup to the
  // destructor.
  Result<std::string> finish() {
    if (::fsync(fd_) != 0) return Error{kSaveFailed + std::string(std::strerror(errno))};
    ::close(std::exchange(fd_, -1));
    // Both tests are needed: an 800-byte answer can match its own announced length and is still
    // below the 1024-byte minimum.
    if (received_ < kMinInstallerBytes || received_ != total_) return Error{"下载的安装包无效"};
    unsigned char bytes[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    EVP_DigestFinal_ex(digest_.get(), bytes, &length);
    std::string digest;
    for (unsigned i = 0; i < length; ++i) {
      static constexpr char kDigits[] = "0123456789abcdef";
      // High half first, so the byte 0x3f becomes "3f".
      digest += kDigits[bytes[i] >> 4];
      digest += kDigits[bytes[i] & 15];
    }
    if (request_.sha256 && *request_.sha256 != digest) return Error{kVerificationFailed};
    // Within one directory the rename replaces an older file of the same name in one step, so no
    // half-written installer is seen under it.
    if (::renameat(dir_->fd(), temporary_name_.c_str(), dir_->fd(), final_name_.c_str()) != 0)
      return Error{kSaveFailed + std::string(std::strerror(errno))};
    ::fsync(dir_->fd());
    // An empty name tells discard that no temporary file is left to remove.
    temporary_name_.clear();
    emit_progress();
    const std::string path = (dir_->path() / final_name_).string();
    // launch_app_update looks the digest up by path, so the installer must be launched with the
    // same path text that is returned here.
    env_.verified.add(path, digest);
    tidy_update_dir(*dir_, final_name_, std::chrono::system_clock::now());
    return path;
  }

  void emit_progress() {
    env_.events.emit("app-update-progress", progress_payload(received_, total_));
  }

  // A failed or interrupted download leaves no file behind.
  void discard() {
    // finish sets fd_ to -1 when it closes the file, which keeps this from closing the descriptor
    // a second time.
    if (fd_ >= 0) ::close(fd_);
    if (dir_ && !temporary_name_.empty()) ::unlinkat(dir_->fd(), temporary_name_.c_str(), 0);
  }

  // Both are borrowed, so the caller's request and environment must outlive the transfer.
  const DownloadRequest& request_;
  const DownloadEnv& env_;
  const std::string final_name_;
  std::string temporary_name_;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> digest_;
  ProgressPacer pacer_;
  CURL* curl_ = nullptr;
  std::optional<UpdateDir> dir_;
  int fd_ = -1;
  bool started_ = false;
  std::uint64_t total_ = 0;
  std::uint64_t received_ = 0;
  std::optional<Error> failure_;
  char error_buffer_[CURL_ERROR_SIZE] = {};
};

}  // namespace

Result<std::string> download_app_update(const DownloadRequest& request, const DownloadEnv& env) {
  auto url = normalise_download_url(request.url, env.http);
  if (!url) return Error{url.error()};
  const std::string version = trim(request.version);
  if (version.empty()) return Error{"版本号无效"};
  // A digest that was given must be well formed even where none is required; a missing one is
  // accepted only when require_digest is false.
  if (request.sha256 ? !is_sha256_hex(*request.sha256) : env.require_digest)
    return Error{kVerificationFailed};

  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return Error{"下载失败: curl"};
  Transfer transfer(request, env, installer_file_name(version, *url, env.windows_names));
  const char* protocols = env.http == HttpPolicy::KeepHttp ? "http,https" : "https";
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url->c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, protocols);
  // Redirects obey the same limit, so under UpgradeToHttps an https address cannot lead on to a
  // plain http one.
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  // Limits the whole transfer, not just idle time; the default of 600000 ms is ten minutes.
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(env.timeout.count()));
  // Keeps curl from using signals for its timeouts, which would affect other threads of the
  // process.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!env.extra_ca_file.empty()) {
    curl_easy_setopt(c, CURLOPT_SSL_CTX_FUNCTION, trust_extra_ca);
    curl_easy_setopt(c, CURLOPT_SSL_CTX_DATA, env.extra_ca_file.c_str());
  }
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, transfer.error_buffer());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Transfer::on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
  return transfer.run(c);
}

}  // namespace korrin::app_update
