#include "harmonica/extraction.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <string>

#include "harmonica/melody.h"

namespace korrin::harmonica {
namespace {

using smf::Event;
using smf::EventKind;

enum class RecordKind : std::uint8_t { Tempo, NoteOn, NoteOff };

// One track's position in the merged timeline, holding its next record of interest.
struct TrackCursor {
  smf::TrackReader reader;
  std::uint32_t tick = 0;
  std::uint16_t index = 0;
  RecordKind kind = RecordKind::Tempo;
  std::uint8_t channel = 0, key = 0, velocity = 0;
  std::uint16_t channels = 0;  // the channels whose notes are read
  std::uint32_t tempo = 0;

  // Moves to the next tempo or note record; false at the end of the track or on an error.
  // Called once per record, so kept inside the walk's loop rather than called.
  [[gnu::always_inline]] bool advance() {
    Event e;
    while (reader.next(e)) {
      const std::uint64_t sum = std::uint64_t{tick} + e.delta;
      tick = sum > std::numeric_limits<std::uint32_t>::max()
                 ? std::numeric_limits<std::uint32_t>::max()
                 : static_cast<std::uint32_t>(sum);
      if (e.kind == EventKind::Channel) {
        const std::uint8_t type = e.type();
        if ((type != smf::kNoteOn && type != smf::kNoteOff) || !(channels >> e.channel() & 1))
          continue;
        // Note-ons and note-offs alternate in no predictable order: a select, not a branch.
        kind = type == smf::kNoteOn && e.data2 > 0 ? RecordKind::NoteOn : RecordKind::NoteOff;
        velocity = e.data2;
        channel = e.channel();
        key = e.data1;
        return true;
      }
      if (e.kind == EventKind::Meta && e.status == smf::kMetaTempo) {
        kind = RecordKind::Tempo;
        tempo = e.tempo();
        return true;
      }
    }
    return false;
  }

  // Timeline order: by tick, then by track (file order within a track comes from the reader).
  std::uint64_t order() const { return std::uint64_t{tick} << 16 | index; }
};

// The tracks' cursors ordered by their next record: a tournament tree of losers over the
// cursors. When the earliest cursor has moved on, it plays its way up from its leaf against the
// loser kept at each node: the same few steps whichever cursor wins, with selects instead of
// branches, as which track comes next follows no pattern the processor could predict.
class Timeline {
 public:
  void add(TrackCursor& cursor) { leaves_.push_back(&cursor); }
  // Plays the first round, once every cursor has been added.
  void start() {
    const std::size_t k = leaves_.size();
    if (k == 0) {
      orders_ = {kDone};
      return;
    }
    orders_.resize(k);
    losers_.assign(k, 0);
    // The leaves are nodes k..2k-1 and node n's children are 2n and 2n+1, so nodes 1..k-1 are
    // the inner ones; winners[n] is who won at node n.
    std::vector<std::uint32_t> winners(2 * k);
    for (std::uint32_t leaf = 0; leaf < k; ++leaf) {
      orders_[leaf] = leaves_[leaf]->order();
      winners[k + leaf] = leaf;
    }
    for (std::size_t node = k - 1; node > 0; --node) {
      const std::uint32_t a = winners[2 * node], b = winners[2 * node + 1];
      const bool a_first = orders_[a] < orders_[b];
      winners[node] = a_first ? a : b;
      losers_[node] = a_first ? b : a;
    }
    winner_ = winners[1];
  }
  bool empty() const { return orders_[winner_] == kDone; }
  TrackCursor& earliest() const { return *leaves_[winner_]; }

  // The earliest cursor has moved to its next record.
  void earliest_moved() { replay(leaves_[winner_]->order()); }
  // The earliest cursor has no records left.
  void drop_earliest() { replay(kDone); }

 private:
  static constexpr std::uint64_t kDone = ~std::uint64_t{0};

  void replay(std::uint64_t order) {
    std::uint32_t playing = winner_;
    orders_[playing] = order;
    for (std::size_t node = (leaves_.size() + playing) / 2; node > 0; node /= 2) {
      const std::uint32_t waiting = losers_[node];
      const bool waiting_first = orders_[waiting] < orders_[playing];
      losers_[node] = waiting_first ? playing : waiting;
      playing = waiting_first ? waiting : playing;
    }
    winner_ = playing;
  }

  std::vector<TrackCursor*> leaves_;
  std::vector<std::uint64_t> orders_;  // each leaf's next order, kDone once it has no more
  std::vector<std::uint32_t> losers_;  // per inner node 1..k-1, the leaf that lost there
  std::uint32_t winner_ = 0;
};

// The open-note table: (track, channel, key) -> stack of open notes. An open-addressing hash
// table of stack heads over one pool of stack entries, so a note costs no allocation.
class OpenNotes {
 public:
  struct Open {
    double start;
    std::int32_t below;  // next older entry of the same stack, or -1
    std::uint8_t velocity;
  };

  void push(std::uint32_t voice_key, double start, std::uint8_t velocity) {
    std::int32_t& head = slot(voice_key);
    std::int32_t entry;
    if (free_ >= 0) {
      entry = free_;
      free_ = pool_[static_cast<std::size_t>(entry)].below;
      pool_[static_cast<std::size_t>(entry)] = {start, head, velocity};
    } else {
      entry = static_cast<std::int32_t>(pool_.size());
      pool_.push_back({start, head, velocity});
    }
    head = entry;
  }

  // Pops the most recent open note of the voice key; false when none is open.
  bool pop(std::uint32_t voice_key, Open& out) {
    std::int32_t* found = find(voice_key);
    if (!found || *found < 0) return false;
    std::int32_t& head = *found;
    const std::int32_t entry = head;
    out = pool_[static_cast<std::size_t>(entry)];
    head = out.below;
    pool_[static_cast<std::size_t>(entry)].below = free_;
    free_ = entry;
    return true;
  }

  // Calls f(voice_key, open) for every note still open: by voice key, so by track, channel and
  // key whatever the table's layout, and oldest first within each stack.
  template <class F>
  void for_each_hanging(F f) const {
    std::vector<Slot> open;
    for (const auto& s : slots_)
      if (s.key != kEmpty && s.head >= 0) open.push_back(s);
    std::sort(open.begin(), open.end(), [](const Slot& a, const Slot& b) { return a.key < b.key; });
    std::vector<std::int32_t> stack;
    for (const auto& s : open) {
      stack.clear();
      for (std::int32_t e = s.head; e >= 0; e = pool_[static_cast<std::size_t>(e)].below)
        stack.push_back(e);
      for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        f(s.key, pool_[static_cast<std::size_t>(*it)]);
    }
  }

 private:
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;
  struct Slot {
    std::uint32_t key = kEmpty;
    std::int32_t head = -1;
  };

  // The stack head of a key that has been pushed before, or null; never inserts.
  std::int32_t* find(std::uint32_t key) {
    if (slots_.empty()) return nullptr;
    for (std::size_t i = hash(key);; i = (i + 1) & (slots_.size() - 1)) {
      if (slots_[i].key == key) return &slots_[i].head;
      if (slots_[i].key == kEmpty) return nullptr;
    }
  }
  std::int32_t& slot(std::uint32_t key) {
    if ((used_ + 1) * 2 > slots_.size()) grow();
    for (std::size_t i = hash(key);; i = (i + 1) & (slots_.size() - 1)) {
      if (slots_[i].key == key) return slots_[i].head;
      if (slots_[i].key == kEmpty) {
        slots_[i].key = key;
        ++used_;
        return slots_[i].head;
      }
    }
  }
  // Fibonacci hashing: the top bits of the product, where every bit of the key has mixed in;
  // neighbouring keys of one voice land far apart, so a probe rarely meets another key.
  std::size_t hash(std::uint32_t key) const { return (key * 0x9E3779B1u) >> shift_; }
  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 256 : old.size() * 2, Slot{});
    shift_ = 32 - std::countr_zero(slots_.size());
    for (const auto& s : old) {
      if (s.key == kEmpty) continue;
      std::size_t i = hash(s.key);
      while (slots_[i].key != kEmpty) i = (i + 1) & (slots_.size() - 1);
      slots_[i] = s;
    }
  }

  std::vector<Slot> slots_;
  std::size_t used_ = 0;
  int shift_ = 32;
  std::vector<Open> pool_;
  std::int32_t free_ = -1;
};

std::uint32_t voice_key(std::uint16_t track, std::uint8_t channel, std::uint8_t key) {
  return std::uint32_t{track} << 11 | std::uint32_t{channel} << 7 | (key & 0x7F);
}

std::string parse_error(const std::string& description) { return kParseErrorPrefix + description; }

// A closed note takes at least six bytes of track data (delta, key and velocity for its note-on
// and its note-off under running status). Reserving that many records up front spares the list
// the copies of its growth and the fresh pages they touch; capacity never written costs no
// resident memory.
std::size_t note_capacity(const smf::Layout& layout) {
  std::size_t bytes = 0;
  for (const auto& track : layout.tracks) bytes += track.size();
  return bytes / 6;
}

// Decodes every track to the end, for the paths that must report a parse error anywhere in the
// file before anything else.
Status validate_tracks(const smf::Layout& layout) {
  for (std::size_t i = 0; i < layout.tracks.size(); ++i) {
    smf::TrackReader reader(layout.tracks[i], layout.track_offsets[i]);
    Event e;
    while (reader.next(e)) {
    }
    if (reader.failed()) return Error{parse_error(reader.error())};
  }
  return ok_status();
}

Result<smf::Layout> read_metrical_layout(smf::Bytes bytes, bool validate) {
  auto layout = smf::read_layout(bytes);
  if (!layout) return Error{parse_error(layout.error())};
  const smf::Division& d = layout->header.division;
  if (validate || d.smpte || d.ticks_per_quarter == 0) {
    if (auto st = validate_tracks(*layout); !st) return Error{st.error()};
  }
  if (d.smpte) return Error{kSmpteError};
  if (d.ticks_per_quarter == 0) return Error{kTicksError};
  return layout;
}

// The first tempo in file order (0 reads as 1), or the initial tempo when the score has none.
std::uint32_t primary_tempo(const smf::Layout& layout) {
  for (std::size_t i = 0; i < layout.tracks.size(); ++i) {
    smf::TrackReader reader(layout.tracks[i], layout.track_offsets[i]);
    Event e;
    while (reader.next(e))
      if (e.kind == EventKind::Meta && e.status == smf::kMetaTempo) return std::max(e.tempo(), 1u);
  }
  return INITIAL_TEMPO;
}

// Walks the merged timeline of all tracks and calls emit(note) for every note of the voices the
// filter keeps, closed notes first in closing order, then the hanging ones.
template <class Emit>
Status walk_notes(const smf::Layout& layout, const VoiceFilter& voices, Emit emit) {
  const double ticks_per_quarter = layout.header.division.ticks_per_quarter;
  std::vector<TrackCursor> cursors;
  cursors.reserve(layout.tracks.size());
  for (std::size_t i = 0; i < layout.tracks.size(); ++i) {
    cursors.push_back({smf::TrackReader(layout.tracks[i], layout.track_offsets[i])});
    cursors.back().index = static_cast<std::uint16_t>(i);
    cursors.back().channels = voices.channels_of(i);
  }
  Timeline timeline;
  for (auto& c : cursors) {
    if (c.advance())
      timeline.add(c);
    else if (c.reader.failed())
      return Error{parse_error(c.reader.error())};
  }
  timeline.start();

  OpenNotes open;
  double time = 0.0;
  std::uint32_t previous_tick = 0;
  double tempo = INITIAL_TEMPO;
  while (!timeline.empty()) {
    TrackCursor& cur = timeline.earliest();
    if (cur.tick != previous_tick) {
      time += static_cast<double>(cur.tick - previous_tick) * tempo / 1000000.0 / ticks_per_quarter;
      previous_tick = cur.tick;
    }
    switch (cur.kind) {
      case RecordKind::Tempo:
        tempo = cur.tempo == 0 ? 1.0 : cur.tempo;
        break;
      case RecordKind::NoteOn:
        open.push(voice_key(cur.index, cur.channel, cur.key), time, cur.velocity);
        break;
      case RecordKind::NoteOff: {
        OpenNotes::Open o;
        if (open.pop(voice_key(cur.index, cur.channel, cur.key), o) && time > o.start)
          emit(ExtractedNote{o.start, time, cur.key, o.velocity, cur.index, cur.channel});
        break;
      }
    }
    if (cur.advance()) {
      // The track's next record at the tick just walked is the earliest of all: no other track's
      // can come before it, so the tree need not be asked.
      if (cur.tick != previous_tick) timeline.earliest_moved();
    } else {
      if (cur.reader.failed()) return Error{parse_error(cur.reader.error())};
      timeline.drop_earliest();
    }
  }
  open.for_each_hanging([&](std::uint32_t key, const OpenNotes::Open& o) {
    emit(ExtractedNote{
        o.start, o.start + HANGING_NOTE_LENGTH, static_cast<std::uint8_t>(key & 0x7F), o.velocity,
        static_cast<std::uint16_t>(key >> 11), static_cast<std::uint8_t>(key >> 7 & 0x0F)});
  });
  return ok_status();
}

}  // namespace

Result<std::vector<ExtractedNote>> extract_notes(smf::Bytes bytes, bool melody_extract,
                                                 std::uint8_t bass_filter_below,
                                                 const VoiceFilter& voices) {
  auto layout = read_metrical_layout(bytes, false);
  if (!layout) return Error{layout.error()};
  std::vector<ExtractedNote> notes;
  notes.reserve(note_capacity(*layout));
  auto st = walk_notes(*layout, voices, [&](const ExtractedNote& n) { notes.push_back(n); });
  if (!st) return Error{st.error()};
  if (melody_extract) return melody_reduce(std::move(notes), bass_filter_below);
  return notes;
}

Result<ScoreTiming> read_score_timing(smf::Bytes bytes) {
  auto layout = read_metrical_layout(bytes, true);
  if (!layout) return Error{layout.error()};
  return ScoreTiming{layout->header.division.ticks_per_quarter, primary_tempo(*layout)};
}

Result<ScoreSummary> summarise_score(smf::Bytes bytes) {
  auto layout = read_metrical_layout(bytes, false);
  if (!layout) return Error{layout.error()};
  ScoreSummary summary;
  auto st = walk_notes(*layout, VoiceFilter{}, [&](const ExtractedNote& n) {
    ++summary.notes;
    summary.last_end = std::max(summary.last_end, n.end);
  });
  if (!st) return Error{st.error()};
  // The walk decoded every track to its end, so the tempo search needs no check of its own.
  summary.timing = {layout->header.division.ticks_per_quarter, primary_tempo(*layout)};
  return summary;
}

}  // namespace korrin::harmonica
