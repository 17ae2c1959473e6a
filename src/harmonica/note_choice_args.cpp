/*
 * Reads the note choice out of a command's arguments, with a default for each one that is absent.
 * A malformed track list and an absent one both come back as nullopt; only the failure recorded on
 * the reader tells them apart.
 */
#include "harmonica/note_choice_args.h"

#include <limits>

namespace korrin::harmonica {

std::optional<std::vector<std::int64_t>> read_track_choice(shell::ArgReader& args) {
  const Json* value = args.optional_value("tracks");
  if (value == nullptr) return std::nullopt;
  std::vector<std::int64_t> indexes;
  if (value->is_array()) {
    for (const Json& item : *value) {
      if (item.is_number_unsigned() &&
          item.get<std::uint64_t>() <= std::uint64_t{std::numeric_limits<std::int64_t>::max()})
        indexes.push_back(item.get<std::int64_t>());
      else if (item.is_number_integer())
        indexes.push_back(item.get<std::int64_t>());
      else
        break;
    }
    // A wrong element ends the loop early, so the sizes differ: [1, "x", 2] yields one index for
    // three items and fails. An empty array passes as an empty list, which is not the same as
    // nullopt.
    if (indexes.size() == value->size()) return indexes;
  }
  args.fail("\"tracks\" must be an array of integers");
  return std::nullopt;
}

NoteChoice read_note_choice(shell::ArgReader& args, bool melody_default) {
  NoteChoice choice;
  choice.melody_extract = args.optional_boolean("melodyExtract").value_or(melody_default);
  // The bounds 0 to 255 keep the cast to eight bits lossless.
  choice.bass_filter_below =
      static_cast<std::uint8_t>(args.optional_integer("bassFilterBelow", 0, 255).value_or(0));
  choice.tracks = read_track_choice(args);
  return choice;
}

}  // namespace korrin::harmonica
