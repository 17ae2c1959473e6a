/*
 * Keeps local MIDI scores as one file per id under the data directory. Reading, saving and
 * removing go through path_of, which checks the id before it becomes part of a file name.
 * load_local_score asks the current score first and turns to the disk only when that has nothing
 * for the id.
 */
#include "harmonica/local_scores.h"

#include <system_error>

#include "common/atomic_file.h"
#include "common/file_bytes.h"

namespace korrin::harmonica {
namespace {

bool is_id_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

}  // namespace

// Letters, digits and hyphens only, so an id cannot contain a path separator or a dot.
bool is_valid_local_id(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id)
    if (!is_id_char(c)) return false;
  return true;
}

// Creates the directory as a side effect, even when the caller only reads or removes.
Result<std::filesystem::path> LocalScoreStore::path_of(const std::string& local_id) const {
  if (!is_valid_local_id(local_id)) return Error{kInvalidLocalId};
  const std::filesystem::path dir = data_dir_ / "harmonica" / "local";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return Error{ec.message()};
  return dir / (local_id + ".mid");
}

Result<std::vector<std::uint8_t>> LocalScoreStore::read(const std::string& local_id) const {
  auto path = path_of(local_id);
  if (!path) return Error{path.error()};
  std::vector<std::uint8_t> bytes;
  if (const std::error_code e = read_file_bytes(*path, bytes))
    return Error{"读取本地 MIDI 失败: " + e.message()};
  if (!has_midi_signature(bytes)) return Error{kNotMidi};
  return bytes;
}

Result<MidiAnalysis> LocalScoreStore::save(const std::string& local_id, smf::Bytes bytes) const {
  if (!is_valid_local_id(local_id)) return Error{kInvalidLocalId};
  // Analysed before writing, so bytes that fail to parse never replace a stored score.
  auto analysis = analyze_midi(bytes);
  if (!analysis) return analysis;
  auto path = path_of(local_id);
  if (!path) return Error{path.error()};
  if (auto st = write_file_atomically(*path, bytes); !st)
    return Error{"保存本地 MIDI 失败: " + st.error()};
  return analysis;
}

Status LocalScoreStore::remove(const std::string& local_id) const {
  auto path = path_of(local_id);
  if (!path) return Error{path.error()};
  std::error_code ec;
  // Looks at the entry itself without following links, so a dangling link is still removed.
  // Removing a missing score succeeds.
  if (!std::filesystem::exists(std::filesystem::symlink_status(*path, ec))) return ok_status();
  if (!std::filesystem::remove(*path, ec) && ec)
    return Error{"删除本地 MIDI 失败: " + ec.message()};
  return ok_status();
}

Result<std::vector<std::uint8_t>> load_local_score(const CurrentScore& current,
                                                   const LocalScoreStore& store,
                                                   const std::string& local_id) {
  if (!is_valid_local_id(local_id)) return Error{kInvalidLocalId};
  if (auto held = current.get(local_song_key(local_id))) return held;
  return store.read(local_id);
}

}  // namespace korrin::harmonica
