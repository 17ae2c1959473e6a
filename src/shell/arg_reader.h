#pragma once
// Reads a command's argument object the way the bridge defines it: required keys must be present
// and not null; optional keys may be absent or null; values must have exactly the stated type.
// The first problem is kept and every later read returns an empty value, so a prepare function
// reads straight through and the bridge checks failed() once at the end.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json_number.h"

namespace korrin::shell {

class ArgReader {
 public:
  // `args` must outlive the reader.
  explicit ArgReader(const Json& args) : args_(args) {}

  std::string string(std::string_view key);
  std::optional<std::string> optional_string(std::string_view key);

  // Any JSON number, integral or not.
  double number(std::string_view key);
  std::optional<double> optional_number(std::string_view key);

  // A JSON integer within [min, max].
  std::int64_t integer(std::string_view key, std::int64_t min, std::int64_t max);
  std::optional<std::int64_t> optional_integer(std::string_view key, std::int64_t min,
                                               std::int64_t max);

  bool boolean(std::string_view key);
  std::optional<bool> optional_boolean(std::string_view key);

  // A JSON array of integers 0..255.
  std::vector<std::uint8_t> bytes(std::string_view key);

  // The raw value, for records a command reads itself; it reports what is wrong with fail().
  const Json& value(std::string_view key);
  // nullptr when the key is absent or null.
  const Json* optional_value(std::string_view key);

  // Records a problem found by the command's own reading, for example "notes[2].t must be a
  // number". Only the first problem is kept.
  void fail(std::string problem);

  bool failed() const { return !problem_.empty(); }
  const std::string& problem() const { return problem_; }

  // The argument keys no read asked for: a key a page renamed on its side only is dropped
  // silently otherwise.
  std::vector<std::string> unread_keys() const;

 private:
  const Json* present(std::string_view key);
  const Json* required(std::string_view key);
  void wrong_type(std::string_view key, std::string_view expected);

  const Json& args_;
  std::string problem_;
  std::vector<std::string> asked_;
};

}  // namespace korrin::shell
