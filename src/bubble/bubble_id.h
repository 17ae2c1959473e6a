#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.h"

namespace korrin::bubble {

inline constexpr const char* kInvalidBubbleId = "悬浮窗 ID 无效";
inline constexpr const char* kBubbleIdCharacters = "悬浮窗 ID 只能包含小写字母、数字和短横线";

// 1 to 32 bytes of a-z, 0-9 and "-".
Status check_bubble_id(std::string_view id);

std::string bubble_label(std::string_view id);

// Spreads bubbles without a place of their own over four rows: h = h * 33 + byte, unsigned
// 32-bit, from 0.
std::uint32_t bubble_id_hash(std::string_view id);

}  // namespace korrin::bubble
