// Fuzz entry over the score pipeline: the MIDI codec, note extraction with and without melody
// reduction, the score timing and the performance schedule. Besides what the sanitizers catch,
// it checks properties that must hold for every input, so a wrong answer fails as loudly as a
// crash. The same entry is replayed over the corpus by the ordinary test run.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "harmonica/extraction.h"
#include "harmonica/schedule.h"
#include "harmonica/smf.h"
#include "harmonica_ingame/key_map.h"

namespace {

using namespace korrin;
using harmonica::ExtractedNote;

// Aborting makes a broken property look like a crash to the fuzzer, which then keeps the input.
// Unlike assert, it also works in builds that define NDEBUG.
void require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "score pipeline property broken: %s\n", property);
  std::abort();
}

// Searching backwards from position 0 can only match at the very start, so the rest of the text is
// not scanned.
bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The writer re-encodes everything the reader accepts, and reading it back gives the same events;
// the only difference allowed is the end-of-track event the writer adds to a track without one.
void check_round_trip(const smf::File& file) {
  auto bytes = smf::write_file(file);
  require(bytes.ok(), "the writer accepts what the reader produced");
  auto again = smf::read_file(*bytes);
  require(again.ok(), "the reader accepts what the writer produced");
  require(again->header.division.smpte == file.header.division.smpte &&
              again->header.division.ticks_per_quarter == file.header.division.ticks_per_quarter,
          "the division survives a round trip");
  require(again->tracks.size() == file.tracks.size(), "the track count survives a round trip");
  for (std::size_t i = 0; i < file.tracks.size(); ++i) {
    const auto& before = file.tracks[i];
    const auto& after = again->tracks[i];
    // A track of 5 events may come back with 6, but only if the sixth is the end-of-track meta
    // event.
    const bool added_end = after.size() == before.size() + 1 &&
                           after.back().kind == smf::EventKind::Meta &&
                           after.back().status == smf::kMetaEndOfTrack;
    require(after.size() == before.size() || added_end, "a track keeps its events");
    // The size check has to come first: the comparison walks the length of the track before, and
    // would read past the end of a shorter one after.
    require(std::equal(before.begin(), before.end(), after.begin()),
            "events survive a round trip unchanged");
  }
}

void check_raw_notes(const std::vector<ExtractedNote>& notes) {
  for (const auto& n : notes) {
    // An infinite end would pass the order check below, so finiteness is tested on its own.
    require(std::isfinite(n.start) && std::isfinite(n.end), "note times are finite");
    require(n.start >= 0 && n.end > n.start,
            "a note starts at or after 0 and ends after it starts");
    require(n.pitch <= 127 && n.velocity >= 1 && n.velocity <= 127,
            "pitch and velocity are MIDI data values, velocity never 0");
  }
}

// Melody reduction keeps notes of the raw list (ends may only be clipped), in start order, none
// shorter than the short-note limit, none at or below the bass filter.
void check_melody(const std::vector<ExtractedNote>& melody, std::vector<ExtractedNote> raw,
                  std::uint8_t bass) {
  require(melody.size() <= raw.size(), "melody reduction never adds notes");
  // The end is left out of the key because clipping may change it. The tuple holds references, so
  // it is only good while its note lives.
  const auto key = [](const ExtractedNote& n) { return std::tie(n.start, n.pitch, n.velocity); };
  // The list was taken by value, so sorting leaves the caller's notes in place. The equal_range
  // below needs exactly this order.
  std::sort(raw.begin(), raw.end(), [&](const auto& a, const auto& b) { return key(a) < key(b); });
  for (std::size_t i = 0; i < melody.size(); ++i) {
    const auto& m = melody[i];
    require(i == 0 || melody[i - 1].start <= m.start, "the melody is in start order");
    require(harmonica::note_length(m) >= harmonica::SHORT_NOTE_LIMIT, "no short melody note");
    // A bass of 0 turns the filter off; with 64, pitch 64 must be gone while 65 may stay.
    require(bass == 0 || m.pitch > bass, "the bass filter drops pitches at or below it");
    auto [lo, hi] = std::equal_range(raw.begin(), raw.end(), m,
                                     [&](const auto& a, const auto& b) { return key(a) < key(b); });
    // Several raw notes can share a key: with ends 1.5 and 2.0, a melody end of 1.8 passes through
    // the second. An empty range fails too, which catches a note that is not in the raw list at
    // all.
    require(std::any_of(lo, hi, [&](const ExtractedNote& r) { return r.end >= m.end; }),
            "every melody note is a raw note, at most shortened");
  }
}

// The flag must be set by hand whenever the options carry a range, since check_schedule reads it,
// not the range, to decide which failures and overruns to accept.
struct ScheduleCase {
  harmonica::PerformanceOptions options;
  bool cut = false;
};

// The defaults, an out-of-range transposition without folding, and a cut.
const std::vector<ScheduleCase>& schedule_cases() {
  // Built once and shared by every fuzz input; the first of the three elements stays at the
  // defaults.
  static const std::vector<ScheduleCase> cases = [] {
    std::vector<ScheduleCase> c(3);
    c[1].options.transpose = 40;
    c[1].options.octave_fold = false;
    c[2].options.transpose = -7;
    c[2].options.range_start = 0.5;
    c[2].options.range_end = 3.0;
    c[2].cut = true;
    return c;
  }();
  return cases;
}

void check_schedule(const std::vector<ExtractedNote>& notes,
                    const harmonica::HarmonicaKeyMap& map) {
  for (const auto& c : schedule_cases()) {
    auto schedule = harmonica::build_schedule(notes, c.options, map);
    // An unset option counts as folding, so only the case that sets it to false is excused below.
    const bool folds = c.options.octave_fold.value_or(true);
    if (!schedule) {
      require(schedule.error() == harmonica::kNoPlayableNotes ||
                  (c.cut && schedule.error() == harmonica::kNoNotesInRange),
              "the schedule fails only with its own texts");
      // Failure is accepted for an empty list, for a transposition of 40 without folding, which
      // may push every note out of reach, and for a cut that may leave nothing.
      require(notes.empty() || !folds || c.cut, "with folding every note list plays");
      continue;
    }
    const auto& events = schedule->events;
    require(!events.empty(), "a schedule has events");
    require(std::isfinite(schedule->total) && schedule->total >= 0, "the total is finite");
    for (std::size_t i = 0; i < events.size(); ++i) {
      const auto& e = events[i];
      require(i == 0 || events[i - 1].start <= e.start, "events are in start order");
      require(e.slot >= 1 && e.slot <= 8, "every event has a note slot");
      require(e.duration >= 0 && e.start >= 0, "times are not negative");
      require(e.start <= schedule->total, "events start within the total");
      // With a cut, only the start of an event is held to the total, by the check above.
      require(c.cut || e.start + e.duration <= schedule->total, "uncut events end within it");
      // A duration of 0 is allowed, but the hold worked out from the event list must still be
      // above 0, or the key press would have no length.
      const double hold = harmonica::hold_time(events, i);
      require(std::isfinite(hold) && hold > 0, "every key is held for some time");
    }
  }
}

}  // namespace

// The outcomes are taken in order: a file the reader rejects, one with an unusable division, then
// one that must extract. Each earlier case returns, so the later checks can rely on a parsed file
// and metrical timing.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const smf::Bytes bytes(data, size);
  static const harmonica::HarmonicaKeyMap map = ingame::build_key_map();

  auto file = smf::read_file(bytes);
  if (file) check_round_trip(*file);

  auto raw = harmonica::extract_notes(bytes, false, 0);
  auto timing = harmonica::read_score_timing(bytes);
  // Compared before any branch, so it holds for all three outcomes.
  require(raw.ok() == timing.ok(), "extraction and timing agree on whether a file fails");
  if (!file) {
    require(!raw && starts_with(raw.error(), harmonica::kParseErrorPrefix) &&
                starts_with(timing.error(), harmonica::kParseErrorPrefix),
            "what the reader rejects fails with the parse error");
    return 0;
  }
  const auto& division = file->header.division;
  if (division.smpte || division.ticks_per_quarter == 0) {
    // SMPTE is tested first, so a file with SMPTE division must report that error whatever its
    // ticks value is.
    const char* expected = division.smpte ? harmonica::kSmpteError : harmonica::kTicksError;
    require(!raw && raw.error() == expected && timing.error() == expected,
            "an unusable division fails with its own text");
    return 0;
  }
  require(raw.ok(), "what the reader accepts with metrical timing extracts");
  require(timing->ticks_per_quarter == division.ticks_per_quarter && timing->tempo >= 1,
          "the timing reports the file's resolution and a usable tempo");
  check_raw_notes(*raw);

  // The result is used unchecked because check_round_trip has already required that this same file
  // can be written.
  auto rewritten = smf::write_file(*file);
  auto raw_again = harmonica::extract_notes(*rewritten, false, 0);
  require(raw_again.ok() && *raw_again == *raw, "the re-encoded file has the same notes");

  // One pass with the bass filter off and one with it on, each compared with the same raw notes.
  for (const std::uint8_t bass : {0, 64}) {
    auto melody = harmonica::extract_notes(bytes, true, bass);
    require(melody.ok(), "melody reduction never fails where extraction succeeds");
    check_melody(*melody, *raw, bass);
    // The reduction may leave no notes at all, and check_schedule accepts a failed schedule for an
    // empty list.
    check_schedule(*melody, map);
  }
  check_schedule(*raw, map);
  return 0;
}
