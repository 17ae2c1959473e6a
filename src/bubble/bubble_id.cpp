/*
 * Validates bubble ids and derives window labels and row hashes from them.
 */
#include "bubble/bubble_id.h"

#include <algorithm>

namespace korrin::bubble {

Status check_bubble_id(std::string_view id) {
  if (id.empty() || id.size() > 32) return Error{kInvalidBubbleId};
  const bool allowed = std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
  if (!allowed) return Error{kBubbleIdCharacters};
  return ok_status();
}

std::string bubble_label(std::string_view id) { return "bubble-" + std::string(id); }

std::uint32_t bubble_id_hash(std::string_view id) {
  std::uint32_t h = 0;
  // Overflow wraps modulo 2^32. "ab" gives 97 * 33 + 98 = 3299, which is row 3 after % 4.
  for (unsigned char b : id) h = h * 33u + b;
  return h;
}

}  // namespace korrin::bubble
