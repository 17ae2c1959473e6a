#pragma once
// Local scores: MIDI files the player added or made, one file per local id below the app data
// directory, in "harmonica/local/<id>.mid".
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "harmonica/analysis.h"
#include "harmonica/current_score.h"

namespace korrin::harmonica {

inline constexpr const char* kInvalidLocalId = "本地曲谱 ID 无效";

// 1 to 64 ASCII letters, digits or hyphens.
bool is_valid_local_id(std::string_view id);

class LocalScoreStore {
 public:
  explicit LocalScoreStore(std::filesystem::path data_dir) : data_dir_(std::move(data_dir)) {}

  // The file of a local id; creates the folders on the way.
  Result<std::filesystem::path> path_of(const std::string& local_id) const;

  Result<std::vector<std::uint8_t>> read(const std::string& local_id) const;
  // Analyses the bytes first and writes nothing when that fails.
  Result<MidiAnalysis> save(const std::string& local_id, smf::Bytes bytes) const;
  // Removing a score that has no file succeeds.
  Status remove(const std::string& local_id) const;

 private:
  std::filesystem::path data_dir_;
};

// The bytes of a local score: from the current score when it holds "local:<id>", else from its
// file. Stores nothing; the caller puts the bytes once its own work succeeded.
Result<std::vector<std::uint8_t>> load_local_score(const CurrentScore& current,
                                                   const LocalScoreStore& store,
                                                   const std::string& local_id);

}  // namespace korrin::harmonica
