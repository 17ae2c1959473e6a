#pragma once
// Finished answers kept while the database is unchanged. An answer is stored with the storage
// generation read before it was built, so it is never newer-looking than its data; any write
// moves the generation on and every older answer stops matching.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace korrin::server {

class AnswerCache {
 public:
  explicit AnswerCache(std::size_t capacity) : capacity_(capacity) {}

  std::optional<std::string> find(const std::string& key, std::uint64_t generation) {
    std::lock_guard lock(mutex_);
    const auto it = answers_.find(key);
    if (it == answers_.end() || it->second.generation != generation) return std::nullopt;
    return it->second.body;
  }

  void keep(const std::string& key, std::uint64_t generation, std::string body) {
    std::lock_guard lock(mutex_);
    // Bounded memory: a full cache starts over rather than tracking which answer is oldest.
    if (answers_.size() >= capacity_ && !answers_.contains(key)) answers_.clear();
    answers_[key] = {generation, std::move(body)};
  }

 private:
  struct Answer {
    std::uint64_t generation = 0;
    std::string body;
  };
  std::mutex mutex_;
  std::size_t capacity_;
  std::unordered_map<std::string, Answer> answers_;
};

}  // namespace korrin::server
