#pragma once
// An online song's Standard MIDI File from the main site (GET /api/harmonica/{id}/midi), through
// site_http's client and rules.
#include <cstdint>
#include <string>
#include <vector>

#include "common/result.h"
#include "site_http/site_client.h"

namespace korrin::site {

inline constexpr const char* kScoreDownloadFailed = "下载曲谱失败: ";
inline constexpr const char* kNoSuchScore = "曲谱不存在";
inline constexpr const char* kLoginExpired = "登录已失效";
inline constexpr const char* kNotMidi = "不是有效的 MIDI 文件";

// The bytes, or the text the page shows: the answer's message or "曲谱不存在" for 404, the message
// or "登录已失效" for 401, "响应过大" over 8 MiB, "不是有效的 MIDI 文件" without "MThd", and
// "下载曲谱失败: " with the cause when there is no answer.
Result<std::vector<std::uint8_t>> fetch_online_score(SiteClient& client, const std::string& song_id,
                                                     const std::string& authorization);

}  // namespace korrin::site
