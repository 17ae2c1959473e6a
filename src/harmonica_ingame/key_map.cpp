/*
 * Builds the table from MIDI pitch to the note key and mouse buttons that play it. Left lowers a
 * row by an octave, right raises it, and middle adds a semitone. Several rows reach the same
 * pitch, and the cheapest one is kept.
 */
#include "harmonica_ingame/key_map.h"

#include <string_view>

namespace korrin::ingame {
namespace {

struct Row {
  std::vector<MouseButton> buttons;
  int cost;
  std::string_view notes[8];
};

// The last character is the octave, the rest the class: "Cs5" gives 12 * (5 + 1) + 1 = 73. Names
// in the table must use these sharp spellings, since -1 is no index into the bindings.
int pitch_of(std::string_view name) {
  static constexpr std::string_view kClasses[12] = {"C",  "Cs", "D",  "Ds", "E",  "F",
                                                    "Fs", "G",  "Gs", "A",  "As", "B"};
  const std::string_view cls = name.substr(0, name.size() - 1);
  const int octave = name.back() - '0';
  for (int c = 0; c < 12; ++c)
    if (kClasses[c] == cls) return 12 * (octave + 1) + c;
  return -1;
}

}  // namespace

HarmonicaKeyMap build_key_map() {
  using enum MouseButton;
  const Row rows[] = {
      {{}, 0, {"C5", "D5", "E5", "F5", "G5", "A5", "B5", "C6"}},
      {{Left}, 1, {"C4", "D4", "E4", "F4", "G4", "A4", "B4", "C5"}},
      {{Right}, 1, {"C6", "D6", "E6", "F6", "G6", "A6", "B6", "C7"}},
      {{Middle}, 2, {"Cs5", "Ds5", "F5", "Fs5", "Gs5", "As5", "C6", "Cs6"}},
      {{Left, Middle}, 3, {"Cs4", "Ds4", "F4", "Fs4", "Gs4", "As4", "C5", "Cs5"}},
      {{Right, Middle}, 3, {"Cs6", "Ds6", "F6", "Fs6", "Gs6", "As6", "C7", "Cs7"}},
  };
  HarmonicaKeyMap map;
  int costs[128];
  for (const Row& row : rows) {
    for (int s = 0; s < 8; ++s) {
      const int p = pitch_of(row.notes[s]);
      auto& entry = map.bindings[static_cast<std::size_t>(p)];
      // C5 is free in the first row and costs 1 with left held, so it stays on the first row's
      // key. The costs array needs no initial values: it is read only for a pitch already bound.
      if (entry && row.cost >= costs[p]) continue;
      entry = KeyBinding{static_cast<NoteSlot>(s + 1), row.buttons};
      costs[p] = row.cost;
    }
  }
  for (int p = 0; p < 128; ++p)
    if (map.bindings[static_cast<std::size_t>(p)])
      map.pitches.push_back(static_cast<std::uint8_t>(p));
  return map;
}

}  // namespace korrin::ingame
