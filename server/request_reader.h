#pragma once
// Reads one HTTP/1.1 request off a connection's bytes before any route sees it, within limits:
// the head line by line (each line, the count of lines and the whole head bounded), then the body
// by its declared length or its chunks, never past the origin's body limit. What the services
// never take is refused as soon as the head shows it: compressed bodies, conflicting lengths,
// unknown transfer codings. The request handed on carries a plain Content-Length body.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace korrin::server {

struct RequestLimits {
  std::size_t line_bytes = 8192;  // the request line, and each header line
  std::size_t header_count = 100;
  std::size_t head_bytes = 64 * 1024;
  std::size_t body_bytes = 10 * 1024 * 1024;
};

// A refusal: the status and the text the answer carries.
struct Refusal {
  int status = 0;
  const char* message = "";
};

class RequestReader {
 public:
  enum class State { Waiting, Head, Body, Done, Refused };

  explicit RequestReader(const RequestLimits& limits) : limits_(limits) {}

  // Takes bytes of the request; returns how many it used. It uses none past the request's end,
  // so what is left belongs to the next request on the connection.
  std::size_t feed(std::string_view data);

  // Waiting until a byte of the request arrived (blank lines before it do not count).
  State state() const { return state_; }
  const Refusal& refusal() const { return refusal_; }
  // The body length the head announced; the body limit for a chunked one. Valid from Body on.
  std::size_t expected_body() const { return chunked_ ? limits_.body_bytes : content_length_; }
  // The client asked to be told to go on before it sends the body.
  bool wants_continue() const { return wants_continue_; }

  // Once Done: the head as received without its framing headers, with the body's length, and
  // the body itself.
  std::string& head() { return head_; }
  std::string& body() { return body_; }

 private:
  enum class Chunk { Size, Data, DataEnd, Trailer };

  std::size_t feed_head(std::string_view data);
  std::size_t feed_body(std::string_view data);
  std::size_t feed_chunked(std::string_view data);
  // Moves bytes of `data` from `used` into `line_` up to a line's end; true once a whole line is
  // there.
  bool take_line(std::string_view data, std::size_t& used);
  void head_line(std::string_view line);
  void finish_head();
  void chunk_size_line(std::string_view line);
  void complete();
  void refuse(int status, const char* message);

  RequestLimits limits_;
  State state_ = State::Waiting;
  Refusal refusal_;
  std::string line_;
  std::string head_, body_;
  std::size_t head_size_ = 0, header_lines_ = 0;
  bool request_line_seen_ = false;
  bool chunked_ = false, has_length_ = false, wants_continue_ = false;
  std::size_t content_length_ = 0;
  Chunk chunk_ = Chunk::Size;
  std::size_t chunk_left_ = 0;
};

}  // namespace korrin::server
