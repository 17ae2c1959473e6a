/*
 * Decides what may be sent to the main site and cleans up what goes out or comes back.
 * check_site_request() and check_site_upload() chain the small checks and stop at the first
 * failure, so their order decides which text the page shows. The functions keep no state and do no
 * input or output. Limits are inclusive: a size equal to the maximum passes.
 */
#include "site_http/site_rules.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "common/utf8.h"

namespace korrin::site {
namespace {

// Refuses the empty id itself, because all_of is true for an empty range.
bool is_hex_id(std::string_view id) {
  return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
  });
}

// Finds "%2e" and "%2f" in either case, the encoded forms that the plain ".." and "/" tests cannot
// see. The loop bound keeps part[i + 2] in range, so a cut-off "%2" at the end is no match.
bool contains_encoded_dot_or_slash(std::string_view part) {
  for (std::size_t i = 0; i + 2 < part.size(); ++i) {
    if (part[i] != '%' || part[i + 1] != '2') continue;
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(part[i + 2])));
    if (c == 'e' || c == 'f') return true;
  }
  return false;
}

// Covers the C1 range 0x80 to 0x9F too, which is possible because it sees decoded characters, not
// UTF-8 bytes.
bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

}  // namespace

Status check_site_path(std::string_view path) {
  const bool refused = path.size() < 5 || !path.starts_with("/api/") ||
                       path.find("://") != path.npos ||
                       path.find_first_of("\\\n\r@") != path.npos || path.find("..") != path.npos ||
                       std::any_of(path.begin(), path.end(),
                                   [](char c) {
                                     // Without the cast, a signed char would make UTF-8 bytes from
                                     // 0x80 up negative, and they would be refused as control
                                     // bytes.
                                     const auto b = static_cast<unsigned char>(c);
                                     return b <= 0x20 || b == 0x7F;
                                   }) ||
                       contains_encoded_dot_or_slash(path.substr(0, path.find('?')));
  if (refused) return Error{kPathNotAllowed};
  return ok_status();
}

Status check_upload_path(std::string_view path) {
  constexpr std::string_view prefix = "/api/harmonica/";
  constexpr std::string_view suffix = "/cover";
  if (path == "/api/harmonica/upload") return ok_status();
  // "/api/harmonica/cover" meets both the prefix and the suffix test by sharing one slash, yet has
  // 20 bytes where the two together need 21. The size test rejects it before the subtraction below
  // could wrap.
  if (path.starts_with(prefix) && path.ends_with(suffix) &&
      path.size() > prefix.size() + suffix.size() &&
      is_hex_id(path.substr(prefix.size(), path.size() - prefix.size() - suffix.size())))
    return ok_status();
  return Error{kPathNotAllowed};
}

Result<std::string> site_method(std::string_view method) {
  std::string upper(method);
  // Only ASCII letters change, whatever the locale: "patch" becomes "PATCH", while "HEAD" stays as
  // it is and is refused below.
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  for (const char* allowed : {"GET", "POST", "PUT", "DELETE", "PATCH"}) {
    if (upper == allowed) return upper;
  }
  return Error{kMethodNotAllowed};
}

Status check_authorization(std::string_view authorization) {
  const bool control = std::any_of(authorization.begin(), authorization.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    // Tab is refused along with the line breaks, while bytes from 0x80 up pass.
    return b < 0x20 || b == 0x7F;
  });
  if (control) return Error{kBadHeader};
  return ok_status();
}

// Both slash kinds separate, so "C:\songs\a.mid\" gives "a.mid". Trailing separators go first, or
// the last component would be empty.
std::string upload_file_name(std::string_view filename) {
  std::u32string name = decode_utf8_lossy(filename);
  const auto is_separator = [](char32_t c) { return c == U'/' || c == U'\\'; };
  while (!name.empty() && is_separator(name.back())) name.pop_back();
  const auto last = std::find_if(name.rbegin(), name.rend(), is_separator);
  // base() points just past the separator found, or at the start when there is none, so a bare
  // name is kept whole.
  std::u32string component(last.base(), name.end());
  component = std::u32string(trim_unicode_space(component));
  // The special names are tested after trimming, so " .. " also becomes "file".
  if (component.empty() || component == U"." || component == U"..") return "file";
  std::replace_if(component.begin(), component.end(), is_control, U'_');
  return encode_utf8(component);
}

Result<SiteRequest> check_site_request(SiteRequest request) {
  if (Status path = check_site_path(request.path); !path) return Error{path.error()};
  auto method = site_method(request.method);
  if (!method) return Error{method.error()};
  // The normalised method replaces the page's spelling, so code that compares with "POST" or "GET"
  // can rely on upper case.
  request.method = std::move(*method);
  if (request.body && request.body->size() > kMaxRequestBody) return Error{kBodyTooLarge};
  if (Status header = check_authorization(request.authorization); !header)
    return Error{header.error()};
  return request;
}

Status check_site_upload(const SiteUpload& upload) {
  if (Status path = check_site_path(upload.path); !path) return path;
  if (Status path = check_upload_path(upload.path); !path) return path;
  if (upload.files.empty()) return Error{kNoFiles};
  // The limit applies to all files together and counts only their data: 5 MiB and 4 MiB pass
  // singly but are refused as a pair.
  std::size_t total = 0;
  for (const MultipartFile& file : upload.files) total += file.data.size();
  if (total > kMaxUploadBytes) return Error{kBodyTooLarge};
  for (const MultipartField& field : upload.fields) {
    if (field.name != "title" && field.name != "description" && field.name != "tags")
      return Error{kFieldNotAllowed};
    if (field.value.size() > kMaxFieldValue) return Error{kFieldTooLong};
  }
  // Field and type must match as a pair, letter for letter: "cover" with "audio/midi" is refused,
  // and so is "image/PNG".
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kAllowed = {{
      {"cover", "image/jpeg"},
      {"cover", "image/png"},
      {"cover", "image/webp"},
      {"file", "audio/midi"},
      {"file", "audio/x-midi"},
      {"file", "application/octet-stream"},
  }};
  for (const MultipartFile& file : upload.files) {
    const bool allowed = std::any_of(kAllowed.begin(), kAllowed.end(), [&](const auto& pair) {
      return pair.first == file.field && pair.second == file.mime;
    });
    if (!allowed) return Error{kFileTypeNotAllowed};
    if (file.data.empty()) return Error{kFileEmpty};
  }
  // The authorization comes last, so a problem with a file is reported before a bad header.
  return check_authorization(upload.authorization);
}

Result<std::string> response_text(std::string_view body) {
  // Decoding never shortens the text, so a body over the limit is refused undecoded.
  if (body.size() > kMaxResponseText) return Error{kResponseTooLarge};
  // U+FFFD takes three bytes in UTF-8, so replacing a single bad byte adds two. That growth is why
  // the size is tested again after decoding.
  std::string text = encode_utf8(decode_utf8_lossy(body));
  if (text.size() > kMaxResponseText) return Error{kResponseTooLarge};
  return text;
}

}  // namespace korrin::site
