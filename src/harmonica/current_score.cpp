/*
 * Keeps one score's id and bytes under a single mutex, so a get never pairs one score's id with
 * another's bytes.
 */
#include "harmonica/current_score.h"

namespace korrin::harmonica {

Result<std::vector<std::uint8_t>> CurrentScore::get(const std::string& song_id) const {
  std::lock_guard lock(mutex_);
  if (!song_id_) return Error{kNoCurrentScore};
  if (*song_id_ != song_id) return Error{kOtherCurrentScore};
  return bytes_;
}

void CurrentScore::put(std::string song_id, std::vector<std::uint8_t> bytes) {
  std::lock_guard lock(mutex_);
  song_id_ = std::move(song_id);
  bytes_ = std::move(bytes);
}

std::optional<std::string> CurrentScore::peek_song_id() const {
  std::lock_guard lock(mutex_);
  return song_id_;
}

// The answer may be outdated once the lock is released, so a get that follows can still fail.
bool CurrentScore::holds(const std::string& song_id) const {
  std::lock_guard lock(mutex_);
  return song_id_ && *song_id_ == song_id;
}

}  // namespace korrin::harmonica
