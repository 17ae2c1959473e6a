#pragma once
// The one in-memory slot for the score last viewed, so preview, score notes and the performance
// reuse its bytes. One lock, held only to compare, copy or replace.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"

namespace korrin::harmonica {

inline constexpr const char* kNoCurrentScore = "请先查看曲谱";
inline constexpr const char* kOtherCurrentScore = "请先查看该曲谱";
inline constexpr const char* kLocalSongPrefix = "local:";

class CurrentScore {
 public:
  // The bytes held for song_id, copied out.
  Result<std::vector<std::uint8_t>> get(const std::string& song_id) const;
  void put(std::string song_id, std::vector<std::uint8_t> bytes);
  std::optional<std::string> peek_song_id() const;
  bool holds(const std::string& song_id) const;

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> song_id_;
  std::vector<std::uint8_t> bytes_;
};

inline std::string local_song_key(const std::string& local_id) {
  return kLocalSongPrefix + local_id;
}

}  // namespace korrin::harmonica
