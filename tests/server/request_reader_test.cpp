/*
 * Feeds raw HTTP/1.1 text to a RequestReader and checks the state, head, body and unconsumed bytes
 * it ends with. The feed helper stands in for the connection and cuts the text into pieces.
 * Accepted requests run at several piece sizes, refused ones a byte at a time, and each run uses a
 * new reader under small limits.
 */
#include "request_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace korrin::server {
namespace {

// Short literals can cross these limits: a Content-Length of 17 is one past the 16 body bytes, and
// a fifth header is one past the count.
RequestLimits small_limits() {
  RequestLimits limits;
  limits.line_bytes = 64;
  limits.header_count = 4;
  limits.head_bytes = 200;
  limits.body_bytes = 16;
  return limits;
}

// Feeds `text` in pieces of `piece` bytes, as a connection may deliver it; returns what was left
// for the next request.
std::string feed(RequestReader& reader, const std::string& text, std::size_t piece) {
  std::size_t at = 0;
  while (at < text.size()) {
    const std::string_view part = std::string_view(text).substr(at, piece);
    const std::size_t used = reader.feed(part);
    at += used;
    // A short count means the reader wants no more. Stopping here keeps the next request's bytes
    // for the caller and avoids offering the same bytes forever.
    if (used < part.size()) break;
  }
  return text.substr(at);
}

TEST(RequestReader, ReadsWhateverTheConnectionSplitsTheRequestInto) {
  struct Case {
    const char* name;
    std::string text, head, body, rest;
  };
  // The expected head is a rewritten one, not a copy: leading blank lines and an identity coding
  // vanish, and chunks of 5 and 3 bytes turn into Content-Length: 8, with the extension and
  // trailer dropped.
  const Case cases[] = {
      {"a head alone", "GET /a HTTP/1.1\r\nHost: x\r\n\r\n", "GET /a HTTP/1.1\r\nHost: x\r\n\r\n",
       "", ""},
      {"blank lines before it", "\r\n\r\nGET /a HTTP/1.1\r\n\r\n", "GET /a HTTP/1.1\r\n\r\n", "",
       ""},
      {"a body by length, then the next request",
       "POST /p HTTP/1.1\r\nContent-Length: 5\r\n\r\nhelloGET /b HTTP/1.1\r\n\r\n",
       "POST /p HTTP/1.1\r\nContent-Length: 5\r\n\r\n", "hello", "GET /b HTTP/1.1\r\n\r\n"},
      {"chunks with an extension and a trailer",
       "POST /p HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5;x=1\r\nhello\r\n3\r\n, w\r\n0\r\n"
       "X-Sum: 1\r\n\r\nrest",
       "POST /p HTTP/1.1\r\nContent-Length: 8\r\n\r\n", "hello, w", "rest"},
      {"an identity coding",
       "POST /p HTTP/1.1\r\nContent-Encoding: identity\r\nContent-Length: 2\r\n\r\nok",
       "POST /p HTTP/1.1\r\nContent-Length: 2\r\n\r\n", "ok", ""},
  };
  for (const auto& c : cases) {
    // Single bytes split every line end and token, threes cut at shifting places, and the full
    // size delivers the request together with what follows it.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, c.text.size()}) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
      RequestReader reader(small_limits());
      const std::string rest = feed(reader, c.text, piece);
      ASSERT_EQ(reader.state(), RequestReader::State::Done) << reader.refusal().message;
      EXPECT_EQ(reader.head(), c.head);
      EXPECT_EQ(reader.body(), c.body);
      EXPECT_EQ(rest, c.rest);
    }
  }
}

TEST(RequestReader, AsksToBeToldToGoOnWithoutPassingTheExpectationOn) {
  RequestReader reader(small_limits());
  // The blank line completes the head, so the reader is already waiting for two body bytes when it
  // asks to go on.
  feed(reader, "POST /p HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\n", 1);
  EXPECT_EQ(reader.state(), RequestReader::State::Body);
  EXPECT_TRUE(reader.wants_continue());
  feed(reader, "ok", 1);
  EXPECT_EQ(reader.head(), "POST /p HTTP/1.1\r\nContent-Length: 2\r\n\r\n");
}

TEST(RequestReader, RefusesAsSoonAsTheBytesShowTheFault) {
  struct Case {
    const char* name;
    std::string text;
    int status;
  };
  const std::string get = "GET / HTTP/1.1\r\n";
  // Several texts stop before the blank line that ends a head, so the refusal has to come from the
  // bytes seen so far. In the case of a head past its limit, each line has 55 bytes and there are
  // only four headers, but 16 + 4 * 55 = 236 exceeds 200. Chunks of 9 and 9 are refused at the
  // second size line, since 18 exceeds 16.
  const Case cases[] = {
      {"a request line past its limit, before its end", "GET /" + std::string(100, 'a'), 414},
      {"a header line past its limit", get + "X: " + std::string(100, 'a'), 431},
      {"too many headers", get + "A: 1\r\nB: 1\r\nC: 1\r\nD: 1\r\nE: 1\r\n", 431},
      {"a head past its limit",
       get + "A: " + std::string(50, 'a') + "\r\nB: " + std::string(50, 'a') +
           "\r\nC: " + std::string(50, 'a') + "\r\nD: " + std::string(50, 'a') + "\r\n",
       431},
      {"a bare line feed", "GET / HTTP/1.1\nHost: x\n\n", 400},
      {"a space before the colon", get + "Content-Length : 5\r\n\r\n", 400},
      {"a folded header", get + "X: 1\r\n  more\r\n\r\n", 400},
      {"a length that is no number", get + "Content-Length: 5a\r\n\r\n", 400},
      {"two lengths", get + "Content-Length: 1\r\nContent-Length: 2\r\n\r\n", 400},
      {"a length past the limit", get + "Content-Length: 17\r\n\r\n", 413},
      {"a length of twenty digits", get + "Content-Length: 99999999999999999999\r\n\r\n", 413},
      {"a length and chunks", get + "Content-Length: 1\r\nTransfer-Encoding: chunked\r\n\r\n", 400},
      {"an unknown coding", get + "Transfer-Encoding: gzip\r\n", 501},
      {"a compressed body", get + "Content-Encoding: gzip\r\n", 415},
      {"chunks past the limit", get + "Transfer-Encoding: chunked\r\n\r\n9\r\n123456789\r\n9\r\n",
       413},
      {"a chunk size past every limit",
       get + "Transfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFFFFFFFFF\r\n", 413},
      {"a chunk size that is no number", get + "Transfer-Encoding: chunked\r\n\r\nzz\r\n", 400},
      {"a chunk without its line end", get + "Transfer-Encoding: chunked\r\n\r\n1\r\naX\r\n", 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RequestReader reader(small_limits());
    feed(reader, c.text, 1);
    ASSERT_EQ(reader.state(), RequestReader::State::Refused);
    EXPECT_EQ(reader.refusal().status, c.status);
  }
}

}  // namespace
}  // namespace korrin::server
