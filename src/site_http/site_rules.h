#pragma once
// What a page may ask of the main site, checked before any traffic: the path, the method, the
// sizes, the upload's fields and files, and the authorization value. Each check answers with the
// text the page shows; the first failing check decides.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace korrin::site {

inline constexpr std::size_t kMaxRequestBody = 1024 * 1024;
inline constexpr std::size_t kMaxUploadBytes = 8 * 1024 * 1024;
inline constexpr std::size_t kMaxFieldValue = 2048;
inline constexpr std::size_t kMaxResponseText = 8 * 1024 * 1024;

inline constexpr const char* kPathNotAllowed = "路径不被允许";
inline constexpr const char* kMethodNotAllowed = "方法不被允许";
inline constexpr const char* kBodyTooLarge = "请求体过大";
inline constexpr const char* kNoFiles = "请选择要上传的文件";
inline constexpr const char* kFieldNotAllowed = "字段不被允许";
inline constexpr const char* kFieldTooLong = "字段过长";
inline constexpr const char* kFileTypeNotAllowed = "文件类型不被允许";
inline constexpr const char* kFileEmpty = "文件为空";
inline constexpr const char* kResponseTooLarge = "响应过大";
inline constexpr const char* kRequestFailedPrefix = "请求失败: ";
inline constexpr const char* kBadHeader = "请求失败: 请求头无效";

struct SiteRequest {
  std::string method;
  std::string path;
  std::string authorization;  // empty: anonymous
  std::optional<std::string> body;
};

struct MultipartField {
  std::string name;
  std::string value;
};

struct MultipartFile {
  std::string field;
  std::string filename;
  std::string mime;
  std::vector<std::uint8_t> data;
};

struct SiteUpload {
  std::string path;
  std::string authorization;
  std::vector<MultipartField> fields;
  std::vector<MultipartFile> files;
};

// A path on the main site: "/api/..." with no "://", "\", "@", "..", control or space bytes, and
// no encoded "." or "/" before the query. The query keeps "%", "&" and "=".
Status check_site_path(std::string_view path);
// The two upload targets: "/api/harmonica/upload" and "/api/harmonica/<1-64 hex>/cover".
Status check_upload_path(std::string_view path);
// The method in upper case, when it is one the site takes.
Result<std::string> site_method(std::string_view method);
// A value with a control character would split or end the header.
Status check_authorization(std::string_view authorization);
// The name a file part is sent under: the last component of `filename`, trimmed, "file" when
// nothing is left, control characters replaced by "_".
std::string upload_file_name(std::string_view filename);

// Every check of one site_http call, in order; the method comes back upper-cased.
Result<SiteRequest> check_site_request(SiteRequest request);
// Every check of one upload, in order.
Status check_site_upload(const SiteUpload& upload);

// The body as text, each invalid UTF-8 sequence replaced by U+FFFD; "响应过大" beyond 8 MiB.
Result<std::string> response_text(std::string_view body);

}  // namespace korrin::site
