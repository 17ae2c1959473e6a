/*
 * Switches the system's repeat of note keys off and later back to the player's setting. The map of
 * saved settings records what is still owed, and the file mirrors it for a later run. The public
 * methods take the mutex, and the _locked helpers expect it to be held. Restoring leftovers must
 * come before the first turn_off, whose save would otherwise overwrite them.
 */
#include "harmonica_ingame/note_key_repeat.h"

#include <string>
#include <system_error>
#include <vector>

#include "common/atomic_file.h"
#include "common/file_bytes.h"
#include "common/json_number.h"

namespace korrin::ingame {
namespace {

// {"1": true, "4": false}: slot → the player's setting. Entries that are not a slot with a
// setting are left out.
std::map<std::uint8_t, bool> read_saved(const std::filesystem::path& file) {
  std::map<std::uint8_t, bool> saved;
  std::vector<std::uint8_t> bytes;
  if (read_file_bytes(file, bytes)) return saved;
  // With exceptions off, broken text gives a value that is not an object, so it counts as nothing
  // saved.
  const Json json = Json::parse(text_of(bytes), nullptr, /*allow_exceptions=*/false);
  if (!json.is_object()) return saved;
  for (const auto& [key, value] : json.items()) {
    if (key.size() != 1 || key[0] < '1' || key[0] > '8' || !value.is_boolean()) continue;
    saved[static_cast<std::uint8_t>(key[0] - '0')] = value.get<bool>();
  }
  return saved;
}

}  // namespace

void NoteKeyRepeat::restore_left_over() {
  std::lock_guard lock(mutex_);
  // A setting already in memory wins over the one in the file.
  for (const auto& [slot, on] : read_saved(file_)) saved_.try_emplace(slot, on);
  restore_locked();
}

void NoteKeyRepeat::turn_off(const std::set<std::uint8_t>& slots) {
  std::lock_guard lock(mutex_);
  bool added = false;
  for (std::uint8_t slot : slots) {
    // Its repeat may already be off by our doing, so reading it again could record false as the
    // player's own setting.
    if (saved_.contains(slot)) continue;
    const std::optional<bool> on = input_.note_key_repeats(slot);
    if (!on) continue;
    saved_[slot] = *on;
    added = true;
  }
  // Saved before anything changes: a program that dies in between then gives back what is
  // already there.
  if (added) save_locked();
  for (std::uint8_t slot : slots)
    if (saved_.contains(slot)) (void)input_.set_note_key_repeat(slot, false);
}

void NoteKeyRepeat::restore() {
  std::lock_guard lock(mutex_);
  restore_locked();
}

void NoteKeyRepeat::restore_locked() {
  const std::size_t before = saved_.size();
  // The predicate does the restoring: an entry is erased when its setting was given back. With
  // slots 1 and 4 saved and 4 failing, the file is rewritten with 4 alone.
  std::erase_if(saved_, [this](const auto& entry) {
    return input_.set_note_key_repeat(entry.first, entry.second);
  });
  if (!saved_.empty()) {
    if (saved_.size() != before) save_locked();
    return;
  }
  std::error_code ignored;
  std::filesystem::remove(file_, ignored);
}

// Writes the whole map, replacing the file's earlier content.
void NoteKeyRepeat::save_locked() {
  Json json = Json::object();
  for (const auto& [slot, on] : saved_) json[std::to_string(slot)] = on;
  const std::string text = json.dump(2);
  std::error_code ignored;
  std::filesystem::create_directories(file_.parent_path(), ignored);
  (void)write_file_atomically(file_,
                              {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

}  // namespace korrin::ingame
