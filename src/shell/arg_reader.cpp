/*
 * Every read goes through present(), which notes the key and hands out its value unless a problem
 * is already recorded. The optional readers check the type; the required scalar readers first make
 * sure the key is there and then call their optional twin, so each type rule is written once.
 * problem_ ties the reads together: once it is set, later lookups find nothing and the readers
 * return empty values.
 */
#include "shell/arg_reader.h"

#include <algorithm>

namespace korrin::shell {
namespace {

// Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) about "\"" + std::string.
std::string quoted(std::string_view key) {
  std::string out(1, '"');
  out.append(key).push_back('"');
  return out;
}

// JSON keeps non-negative integers unsigned and negative ones signed; both count here.
std::optional<std::int64_t> integer_within(const Json& value, std::int64_t min, std::int64_t max) {
  if (value.is_number_unsigned()) {
    const auto u = value.get<std::uint64_t>();
    // Compared as unsigned before the cast, because a value above the int64 range would turn
    // negative and pass the upper limit. A negative max is ruled out first, since casting it to
    // unsigned would make it huge.
    if (max < 0 || u > static_cast<std::uint64_t>(max)) return std::nullopt;
    const auto i = static_cast<std::int64_t>(u);
    return i >= min ? std::optional(i) : std::nullopt;
  }
  // Also true for unsigned values, so this branch relies on the one above having taken them. A
  // value held as floating point, even 3.0, falls through to nullopt.
  if (value.is_number_integer()) {
    const auto i = value.get<std::int64_t>();
    return i >= min && i <= max ? std::optional(i) : std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

const Json* ArgReader::present(std::string_view key) {
  // Noted before the early returns, so a key asked for after a failure, or one that is absent,
  // still counts as read in unread_keys().
  asked_.emplace_back(key);
  if (failed() || !args_.is_object()) return nullptr;
  auto it = args_.find(key);
  if (it == args_.end() || it->is_null()) return nullptr;
  return &*it;
}

const Json* ArgReader::required(std::string_view key) {
  const Json* value = present(key);
  // After an earlier problem present() returns nullptr for keys that are there too, so only a
  // reader without one may call the key missing.
  if (value == nullptr && !failed()) fail("missing required key " + quoted(key));
  return value;
}

std::vector<std::string> ArgReader::unread_keys() const {
  std::vector<std::string> unread;
  if (!args_.is_object()) return unread;
  for (const auto& [key, value] : args_.items()) {
    if (std::find(asked_.begin(), asked_.end(), key) == asked_.end()) unread.push_back(key);
  }
  return unread;
}

void ArgReader::wrong_type(std::string_view key, std::string_view expected) {
  fail(quoted(key) + " must be " + std::string(expected));
}

void ArgReader::fail(std::string problem) {
  // The text doubles as the failure flag, so a problem must not be empty: an empty one would leave
  // failed() false.
  if (!failed()) problem_ = std::move(problem);
}

std::optional<std::string> ArgReader::optional_string(std::string_view key) {
  const Json* value = present(key);
  if (value == nullptr) return std::nullopt;
  if (!value->is_string()) {
    wrong_type(key, "a string");
    return std::nullopt;
  }
  return value->get<std::string>();
}

std::string ArgReader::string(std::string_view key) {
  if (required(key) == nullptr) return {};
  // The second lookup adds the type check; on a wrong type it records the problem and the empty
  // string stands in.
  return optional_string(key).value_or(std::string());
}

std::optional<double> ArgReader::optional_number(std::string_view key) {
  const Json* value = present(key);
  if (value == nullptr) return std::nullopt;
  if (!value->is_number()) {
    wrong_type(key, "a number");
    return std::nullopt;
  }
  return value->get<double>();
}

double ArgReader::number(std::string_view key) {
  if (required(key) == nullptr) return 0;
  return optional_number(key).value_or(0);
}

std::optional<std::int64_t> ArgReader::optional_integer(std::string_view key, std::int64_t min,
                                                        std::int64_t max) {
  const Json* value = present(key);
  if (value == nullptr) return std::nullopt;
  auto within = integer_within(*value, min, max);
  if (!within)
    wrong_type(key, "an integer from " + std::to_string(min) + " to " + std::to_string(max));
  return within;
}

std::int64_t ArgReader::integer(std::string_view key, std::int64_t min, std::int64_t max) {
  if (required(key) == nullptr) return 0;
  return optional_integer(key, min, max).value_or(0);
}

std::optional<bool> ArgReader::optional_boolean(std::string_view key) {
  const Json* value = present(key);
  if (value == nullptr) return std::nullopt;
  if (!value->is_boolean()) {
    wrong_type(key, "a boolean");
    return std::nullopt;
  }
  return value->get<bool>();
}

bool ArgReader::boolean(std::string_view key) {
  if (required(key) == nullptr) return false;
  return optional_boolean(key).value_or(false);
}

std::vector<std::uint8_t> ArgReader::bytes(std::string_view key) {
  const Json* value = required(key);
  if (value == nullptr) return {};
  std::vector<std::uint8_t> out;
  if (value->is_array()) {
    out.reserve(value->size());
    for (const Json& item : *value) {
      auto byte = integer_within(item, 0, 255);
      // Stopping early leaves `out` shorter than the array, which the size test below detects: [1,
      // 300, 2] ends with one byte of three and is refused. An empty array compares 0 with 0 and
      // is valid.
      if (!byte) break;
      out.push_back(static_cast<std::uint8_t>(*byte));
    }
    if (out.size() == value->size()) return out;
  }
  wrong_type(key, "an array of integers from 0 to 255");
  return {};
}

const Json& ArgReader::value(std::string_view key) {
  // Static, so the reference returned for a missing key stays valid after the call.
  static const Json kNull;
  const Json* found = required(key);
  return found == nullptr ? kNull : *found;
}

const Json* ArgReader::optional_value(std::string_view key) { return present(key); }

}  // namespace korrin::shell
