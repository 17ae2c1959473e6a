/*
 * Turns a connection's bytes into one bounded HTTP request, however the bytes are split between
 * calls. feed passes them to the head or the body reader by state_, and unfinished lines wait in
 * line_ until the rest arrives. Each header goes through head_line, which keeps the framing ones
 * as fields and copies the others; finish_head then decides whether a body follows. complete
 * writes the body's real length back into the head. Done and Refused are final: feed uses no more
 * bytes after either.
 */
#include "request_reader.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace korrin::server {
namespace {

// Bounds the size line of a chunk, extensions included, and the line that closes its data.
constexpr std::size_t kChunkLineBytes = 1024;

// Header names ignore case. The casts matter because tolower is undefined for negative char
// values.
bool same_text(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view trim_spaces(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A line without its CRLF, or nothing when it does not end in CRLF.
std::optional<std::string_view> without_crlf(const std::string& line) {
  // A bare line feed is refused here, while "\r\n" alone gives an empty view, which callers read
  // as a blank line.
  if (line.size() < 2 || line.compare(line.size() - 2, 2, "\r\n") != 0) return std::nullopt;
  return std::string_view(line).substr(0, line.size() - 2);
}

}  // namespace

std::size_t RequestReader::feed(std::string_view data) {
  std::size_t used = 0;
  // One call may finish the head and go on into the body, so the state is looked at again on each
  // pass.
  while (used < data.size() &&
         (state_ == State::Waiting || state_ == State::Head || state_ == State::Body)) {
    const auto rest = data.substr(used);
    used += state_ == State::Body ? feed_body(rest) : feed_head(rest);
  }
  return used;
}

// The caller clears line_ after handling a whole line; until then the next call appends to what is
// already there.
bool RequestReader::take_line(std::string_view data, std::size_t& used) {
  const auto end = data.find('\n', used);
  const auto stop = end == std::string_view::npos ? data.size() : end + 1;
  line_.append(data.substr(used, stop - used));
  used = stop;
  return end != std::string_view::npos;
}

void RequestReader::refuse(int status, const char* message) {
  state_ = State::Refused;
  refusal_ = {status, message};
}

std::size_t RequestReader::feed_head(std::string_view data) {
  std::size_t used = 0;
  while (used < data.size() && (state_ == State::Waiting || state_ == State::Head)) {
    const bool whole = take_line(data, used);
    // Set on the first byte that is not part of a blank line, before the line is whole, so state()
    // shows early that a request has begun.
    if (state_ == State::Waiting && line_.find_first_not_of("\r\n") != std::string::npos)
      state_ = State::Head;
    // Tested before the line is whole, so a line that never ends cannot keep growing. The 2 is for
    // CRLF: 8194 bytes pass with the default limit and 8195 do not.
    if (line_.size() > limits_.line_bytes + 2) {
      if (request_line_seen_)
        refuse(431, "请求头过大");
      else
        refuse(414, "请求地址过长");
      break;
    }
    if (!whole) break;
    head_size_ += line_.size();
    const auto text = without_crlf(line_);
    if (!text) {
      refuse(400, "请求格式不正确");
      break;
    }
    if (head_size_ > limits_.head_bytes) {
      refuse(431, "请求头过大");
      break;
    }
    if (!request_line_seen_) {
      // Blank lines before a request are tolerated, as a client may end a body with one more.
      if (!text->empty()) {
        request_line_seen_ = true;
        head_.append(*text).append("\r\n");
      } else {
        head_size_ = 0;
      }
    } else if (text->empty()) {
      finish_head();
    } else {
      head_line(*text);
    }
    line_.clear();
  }
  return used;
}

void RequestReader::head_line(std::string_view line) {
  if (++header_lines_ > limits_.header_count) return refuse(431, "请求头过大");
  const auto colon = line.find(':');
  const auto name = line.substr(0, colon);
  // A space before the colon or a folded line would let two readers see two different heads.
  if (colon == std::string_view::npos || name.empty() ||
      name.find_first_of(" \t") != std::string_view::npos) {
    return refuse(400, "请求格式不正确");
  }
  // Must follow the colon test: without a colon, npos + 1 wraps to 0 and the whole line would be
  // taken as the value.
  const auto value = trim_spaces(line.substr(colon + 1));
  if (same_text(name, "Content-Length")) {
    if (value.empty() ||
        !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return refuse(400, "请求格式不正确");
    }
    // Eighteen digits always fit in 64 bits, so stoull below cannot overflow.
    if (value.size() > 18) return refuse(413, "请求体过大");
    const auto length = static_cast<std::size_t>(std::stoull(std::string(value)));
    // A repeated header with the same number is accepted.
    if (has_length_ && length != content_length_) return refuse(400, "请求格式不正确");
    has_length_ = true;
    content_length_ = length;
    return;
  }
  if (same_text(name, "Transfer-Encoding")) {
    if (chunked_) return refuse(400, "请求格式不正确");
    if (!same_text(value, "chunked")) return refuse(501, "不支持的传输编码");
    chunked_ = true;
    return;
  }
  // A compressed body could inflate far past the limit after it was checked.
  if (same_text(name, "Content-Encoding")) {
    if (!same_text(value, "identity")) return refuse(415, "不支持压缩的请求体");
    return;
  }
  if (same_text(name, "Expect")) {
    wants_continue_ = same_text(value, "100-continue");
    return;
  }
  head_.append(line).append("\r\n");
}

void RequestReader::finish_head() {
  // Waits for the end of the head because the two headers may come in either order.
  if (chunked_ && has_length_) return refuse(400, "请求格式不正确");
  if (content_length_ > limits_.body_bytes) return refuse(413, "请求体过大");
  if (chunked_ || content_length_ > 0) {
    state_ = State::Body;
  } else {
    complete();
  }
}

void RequestReader::complete() {
  // A request that declared no body gets no length header.
  if (chunked_ || has_length_) head_ += "Content-Length: " + std::to_string(body_.size()) + "\r\n";
  head_ += "\r\n";
  state_ = State::Done;
}

std::size_t RequestReader::feed_body(std::string_view data) {
  if (chunked_) return feed_chunked(data);
  // With 10 bytes declared, 7 held and 8 arriving, 3 are taken and 5 stay for the next request.
  const auto taken = std::min(data.size(), content_length_ - body_.size());
  body_.append(data.substr(0, taken));
  if (body_.size() == content_length_) complete();
  return taken;
}

std::size_t RequestReader::feed_chunked(std::string_view data) {
  std::size_t used = 0;
  while (used < data.size() && state_ == State::Body) {
    // Counted by bytes, not lines, as chunk data may contain line feeds.
    if (chunk_ == Chunk::Data) {
      const auto taken = std::min(chunk_left_, data.size() - used);
      body_.append(data.substr(used, taken));
      used += taken;
      chunk_left_ -= taken;
      if (chunk_left_ == 0) chunk_ = Chunk::DataEnd;
      continue;
    }
    const bool whole = take_line(data, used);
    const std::size_t max = chunk_ == Chunk::Trailer ? limits_.line_bytes : kChunkLineBytes;
    if (line_.size() > max + 2) {
      if (chunk_ == Chunk::Trailer)
        refuse(431, "请求头过大");
      else
        refuse(400, "请求格式不正确");
      break;
    }
    if (!whole) break;
    const auto text = without_crlf(line_);
    if (!text) {
      refuse(400, "请求格式不正确");
      break;
    }
    if (chunk_ == Chunk::Size) {
      chunk_size_line(*text);
    } else if (chunk_ == Chunk::DataEnd) {
      if (!text->empty()) refuse(400, "请求格式不正确");
      chunk_ = Chunk::Size;
    } else {
      // Trailers count against the same totals as the headers but are not copied into head_.
      head_size_ += line_.size();
      if (text->empty())
        complete();
      else if (++header_lines_ > limits_.header_count || head_size_ > limits_.head_bytes)
        refuse(431, "请求头过大");
    }
    line_.clear();
  }
  return used;
}

void RequestReader::chunk_size_line(std::string_view line) {
  // Drops any chunk extension: "1a;x=1" leaves "1a", which the loop turns into 1 and then 1 * 16 +
  // 10 = 26.
  const auto digits = line.substr(0, line.find(';'));
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) {
        return std::isxdigit(static_cast<unsigned char>(c));
      })) {
    return refuse(400, "请求格式不正确");
  }
  std::size_t size = 0;
  for (char c : digits) {
    size = size * 16 + static_cast<std::size_t>(std::isdigit(static_cast<unsigned char>(c))
                                                    ? c - '0'
                                                    : std::tolower(c) - 'a' + 10);
    // Stops before the sum could wrap around.
    if (size > limits_.body_bytes) return refuse(413, "请求体过大");
  }
  // The loop bounds a single chunk; this bounds the sum of all chunks so far.
  if (body_.size() + size > limits_.body_bytes) return refuse(413, "请求体过大");
  chunk_left_ = size;
  chunk_ = size == 0 ? Chunk::Trailer : Chunk::Data;
}

}  // namespace korrin::server
