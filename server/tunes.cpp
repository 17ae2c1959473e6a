/*
 * Keeps the melodies as short note text and turns one of them into a MIDI file in memory. The
 * conversion reads the text token by token, translates each pitch name to a key number and appends
 * a note-on and note-off pair to a single track. Event times are distances from the previous
 * event, so the silence owed before the next event is carried along the loop. Malformed notes and
 * a failed write both surface as exceptions.
 */
#include "tunes.h"

#include <sstream>
#include <stdexcept>

#include "harmonica/smf.h"

namespace korrin::server {

// Built on the first call and kept for the rest of the program, so the returned reference stays
// valid. Fields are positional, in the order of Tune. The note strings are adjacent literals that
// join without a separator, so each piece but the last must end in a space: "E4" joined to "D4:3"
// would read as one E4 of length 3, and the D4 would vanish without an error.
const std::vector<Tune>& seed_tunes() {
  static const std::vector<Tune> tunes = {
      {"欢乐颂", "贝多芬", "easy", 120, "古典,入门",
       "E4 E4 F4 G4 G4 F4 E4 D4 C4 C4 D4 E4 E4:3 D4:1 D4:4 E4 E4 F4 G4 G4 F4 E4 D4 C4 C4 D4 E4 "
       "D4:3 C4:1 C4:4"},
      {"小星星", "传统童谣", "easy", 100, "童谣,入门",
       "C4 C4 G4 G4 A4 A4 G4:4 F4 F4 E4 E4 D4 D4 C4:4 G4 G4 F4 F4 E4 E4 D4:4"},
      {"两只老虎", "传统民谣", "easy", 120, "童谣,轮唱",
       "C4 D4 E4 C4 C4 D4 E4 C4 E4 F4 G4:4 E4 F4 G4:4 G4:1 A4:1 G4:1 F4:1 E4 C4 G4:1 A4:1 G4:1 "
       "F4:1 E4 C4"},
      {"玛丽有只小羊羔", "传统童谣", "easy", 110, "童谣",
       "E4 D4 C4 D4 E4 E4 E4:4 D4 D4 D4:4 E4 G4 G4:4 E4 D4 C4 D4 E4 E4 E4 E4 D4 D4 E4 D4 C4:8"},
      {"铃儿响叮当", "皮尔彭特", "easy", 130, "节日,欢快",
       "E4 E4 E4:4 E4 E4 E4:4 E4 G4 C4:3 D4:1 E4:8 F4 F4 F4:3 F4:1 F4 E4 E4 E4:1 E4:1 E4 D4 D4 E4 "
       "D4:4 G4:4"},
      {"奇异恩典", "传统圣诗", "normal", 80, "抒情",
       "D4 G4:4 B4:1 G4:1 B4:4 A4 G4:4 E4 D4:4 D4 G4:4 B4:1 G4:1 B4:4 A4 D5:8"},
      {"绿袖子", "英格兰民谣", "normal", 90, "民谣,抒情",
       "A4 C5:4 D5 E5:3 F5:1 E5 D5:4 B4 G4:3 A4:1 B4 C5:4 A4 A4:3 G#4:1 A4 B4:4 G#4 E4:4"},
      {"友谊地久天长", "苏格兰民谣", "normal", 90, "民谣,告别",
       "C4 F4:3 F4:1 F4 A4 G4:3 F4:1 G4 A4 F4:3 F4:1 A4 C5 D5:6 D5 C5:3 A4:1 A4 F4 G4:3 F4:1 G4 A4 "
       "F4:3 D4:1 D4 C4 F4:6"},
      {"扬基歌", "美国民谣", "easy", 120, "民谣,欢快",
       "C4 C4 D4 E4 C4 E4 D4 G3 C4 C4 D4 E4 C4:4 B3:4 C4 C4 D4 E4 F4 E4 D4 C4 B3 G3 A3 B3 C4:4 "
       "C4:4"},
      {"哦，苏珊娜", "福斯特", "normal", 130, "民谣",
       "C4:1 D4:1 E4 G4 G4:3 A4:1 G4 E4 C4:3 D4:1 E4 E4 D4 C4 D4:6 C4:1 D4:1 E4 G4 G4:3 A4:1 G4 E4 "
       "C4:3 D4:1 E4 E4 D4 D4 C4:8"},
      {"摇篮曲", "勃拉姆斯", "normal", 70, "古典,抒情",
       "E4:1 E4:1 G4:6 E4:1 E4:1 G4:6 E4:1 G4:1 C5:4 B4:3 A4:1 A4:4 G4 D4:1 E4:1 F4:4 D4 D4:1 E4:1 "
       "F4:6"},
      {"划船歌", "传统童谣", "easy", 100, "童谣,轮唱",
       "C4:3 C4:3 C4:2 D4:1 E4:3 E4:2 D4:1 E4:2 F4:1 G4:6 C5:1 C5:1 C5:1 G4:1 G4:1 G4:1 E4:1 E4:1 "
       "E4:1 C4:1 C4:1 C4:1 G4:2 F4:1 E4:2 D4:1 C4:6"},
      {"伦敦桥", "英国童谣", "easy", 110, "童谣",
       "G4:3 A4:1 G4 F4 E4 F4 G4:4 D4 E4 F4:4 E4 F4 G4:4 G4:3 A4:1 G4 F4 E4 F4 G4:4 D4:4 G4 E4 "
       "C4:4"},
      {"老麦克唐纳", "美国童谣", "easy", 120, "童谣,欢快",
       "G4 G4 G4 D4 E4 E4 D4:4 B4 B4 A4 A4 G4:6 D4 G4 G4 G4 D4 E4 E4 D4:4 B4 B4 A4 A4 G4:8"},
      {"斯卡堡集市", "英格兰民谣", "hard", 90, "民谣,抒情",
       "D4:4 D4 A4:4 A4 E4:3 F4:1 E4 D4:6 A4 C5:4 D5 C5:4 A4 B4 G4 A4:6"},
      {"卡农", "帕赫贝尔", "hard", 70, "古典,经典",
       "F#5:4 E5:4 D5:4 C#5:4 B4:4 A4:4 B4:4 C#5:4 D5:4 C#5:4 B4:4 A4:4 G4:4 F#4:4 G4:4 E4:4"},
      {"G大调小步舞曲", "佩措尔德", "normal", 110, "古典",
       "D5 G4:1 A4:1 B4:1 C5:1 D5 G4 G4 E5 C5:1 D5:1 E5:1 F#5:1 G5 G4 G4 C5 D5:1 C5:1 B4:1 A4:1 B4 "
       "C5:1 B4:1 A4:1 G4:1 F#4 G4:1 A4:1 B4:1 G4:1 A4:6"},
      {"致爱丽丝", "贝多芬", "expert", 120, "古典,经典",
       "E5:1 D#5:1 E5:1 D#5:1 E5:1 B4:1 D5:1 C5:1 A4:3 C4:1 E4:1 A4:1 B4:3 E4:1 G#4:1 B4:1 C5:3 "
       "E4:1 E5:1 D#5:1 E5:1 D#5:1 E5:1 B4:1 D5:1 C5:1 A4:3 C4:1 E4:1 A4:1 B4:3 E4:1 C5:1 B4:1 "
       "A4:6"},
      {"G大调弦乐小夜曲", "莫扎特", "hard", 130, "古典",
       "G4:3 D4:1 G4:3 D4:1 G4:1 D4:1 G4:1 B4:1 D5:4 C5:3 A4:1 C5:3 A4:1 C5:1 A4:1 F#4:1 A4:1 "
       "D4:4"},
      {"圣者进行曲", "美国灵歌", "normal", 140, "爵士,欢快",
       "C4 E4 F4 G4:8 C4 E4 F4 G4:8 C4 E4 F4 G4:4 E4:4 C4:4 E4:4 D4:8"},
      {"茉莉花", "江南民歌", "normal", 76, "民歌,中国",
       "E4 E4:1 G4:1 A4:1 C5:1 C5:1 A4:1 G4 G4:1 A4:1 G4:4 E4 E4:1 G4:1 A4:1 C5:1 C5:1 A4:1 G4 "
       "G4:1 A4:1 G4:4 G4 G4 G4 E4:1 G4:1 A4 A4 G4:4"},
      {"红河谷", "北美民谣", "normal", 100, "民谣,抒情",
       "G3 C4 E4 E4 E4:3 D4:1 E4 D4 C4:6 G3 C4 E4 C4 E4 G4 F4:3 E4:1 D4:6"},
      {"跳到我的露", "美国童谣", "easy", 120, "童谣",
       "E4 E4 C4 C4 E4 E4 G4:4 D4 D4 B3 B3 D4 D4 F4:4 E4 E4 C4 C4 E4 E4 G4:4 D4 E4 F4 E4 D4 C4:4"},
      {"康城赛马", "福斯特", "normal", 140, "民谣,欢快",
       "G4 G4 E4 G4 A4 G4 E4:4 E4 D4:4 E4 D4:4 G4 G4 E4 G4 A4 G4 E4:4 D4:1 D4:1 E4 D4 C4:6"},
      {"念故乡", "德沃夏克", "normal", 60, "古典,抒情",
       "E4:3 G4:1 G4:4 E4:3 D4:1 C4:4 D4 E4 G4 E4 D4:8 E4:3 G4:1 G4:4 E4:3 D4:1 C4:4 D4 E4 D4 C4 "
       "C4:8"},
      {"晨景", "格里格", "hard", 80, "古典",
       "G5 E5 D5 C5 D5 E5 G5 E5 D5 C5 D5:1 E5:1 D5:1 E5:1 G5 E5 G5 A5 E5 A5 G5 E5 D5 C5:6"},
      {"柳树下的奥拉", "传统歌谣", "normal", 80, "民谣,抒情",
       "D4 G4 F#4 G4 A4 E4 A4:4 G4 F#4 E4 F#4 G4:8 D4 G4 F#4 G4 A4 E4 A4:4 G4 F#4 E4 F#4 G4:8"},
      {"四季·春", "维瓦尔第", "expert", 110, "古典,经典",
       "E5 G#5:1 G#5:1 G#5:1 F#5:1 E5:1 B5:3 B5:1 A5:1 G#5:1 G#5:1 G#5:1 F#5:1 E5:1 B5:3 B5:1 A5:1 "
       "G#5:1 A5:1 B5:1 A5:1 G#5 F#5:4"},
      {"雪绒花", "传统圆舞曲", "normal", 90, "抒情",
       "E4:4 G4:2 D5:6 C5:4 G4:2 F4:6 E4:4 E4:2 E4:2 F4:2 G4:2 A4:6 G4:6"},
  };
  return tunes;
}

namespace {

// Gives the MIDI key number, where C4 is 60. For F#4 the step is 5, the sharp makes it 6, and (4 +
// 1) * 12 + 6 is 66. Octaves change at C, which is why A and B carry the highest steps: B3 is 59,
// just below C4. Flats are not understood: in "Bb4" the number parse meets the "b" and throws.
int pitch_of(const std::string& name) {
  static const int kSteps[] = {9, 11, 0, 2, 4, 5, 7};  // A..G
  if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') throw std::invalid_argument(name);
  int pitch = kSteps[name[0] - 'A'];
  std::size_t i = 1;
  if (name[i] == '#') {
    ++pitch;
    ++i;
  }
  return (std::stoi(name.substr(i)) + 1) * 12 + pitch;
}

}  // namespace

// Each note starts on its written beat and is released 20 ticks early. For "E4 E4:4" the distances
// are 0 and 460 for the first note, 20 and 940 for the second, then 20 to the end of the track:
// 1440 ticks, the same as 480 + 960.
TuneMidi tune_midi(const Tune& tune) {
  constexpr std::uint16_t kTicksPerQuarter = 480;
  constexpr std::uint32_t kTicksPerEighth = kTicksPerQuarter / 2;
  // Microseconds per quarter, rounded down: 120 bpm gives 500000, 110 gives 545454. The bpm must
  // be at least 4, because a MIDI tempo has only 24 bits and 3 bpm would need 20000000.
  const std::uint32_t tempo = 60'000'000 / static_cast<std::uint32_t>(tune.bpm);
  std::vector<smf::OwnedEvent> track;
  const std::string title = tune.title;
  track.push_back({0, smf::EventKind::Meta, smf::kMetaTrackName, 0, 0,
                   std::vector<std::uint8_t>(title.begin(), title.end())});
  track.push_back(smf::tempo_event(tempo));
  // Programme numbers are sent from 0, so 22 here is the instrument that General MIDI lists as 23.
  track.push_back({0, smf::EventKind::Channel, 0xC0, 22, 0, {}});  // GM harmonica
  std::istringstream in(tune.notes);
  std::string token;
  std::uint32_t pending_rest = 0, total_ticks = 0;
  while (in >> token) {
    const auto colon = token.find(':');
    // Without a colon the position is npos, and substr then yields the whole token.
    const std::string name = token.substr(0, colon);
    // A missing length means two eighths, a quarter note of 480 ticks. A note's length must be at
    // least 1, since 20 is subtracted from the unsigned tick count below.
    const std::uint32_t ticks =
        (colon == std::string::npos ? 2 : std::stoul(token.substr(colon + 1))) * kTicksPerEighth;
    total_ticks += ticks;
    if (name == "R") {
      // A rest emits no event. It only lengthens the wait before the next one, so consecutive
      // rests add up and a rest at the end reaches the end-of-track event.
      pending_rest += ticks;
      continue;
    }
    const auto pitch = static_cast<std::uint8_t>(pitch_of(name));
    track.push_back({pending_rest, smf::EventKind::Channel, smf::kNoteOn, pitch, 96, {}});
    // The gap lets a repeated pitch sound as two notes, because the key is up before it is struck
    // again.
    track.push_back({ticks - 20, smf::EventKind::Channel, smf::kNoteOff, pitch, 64, {}});
    // The 20 ticks taken from the note are owed to the next event; without them every later note
    // would drift earlier.
    pending_rest = 20;
  }
  // Carrying the remainder here makes the track as long as total_ticks, which the duration below
  // is computed from.
  track.push_back({pending_rest, smf::EventKind::Meta, smf::kMetaEndOfTrack, 0, 0, {}});
  smf::File file;
  file.header = {0, 1, {false, kTicksPerQuarter, 0, 0}};
  file.tracks.push_back(std::move(track));
  auto bytes = smf::write_file(file);
  if (!bytes) throw std::runtime_error(bytes.error());
  // Widened to 64 bits before multiplying: at 120 bpm, 18 quarters already pass the 32-bit limit.
  // Dividing last keeps precision: 1440 * 500000 / 480 / 1000 is 1500 ms.
  const auto duration_ms = static_cast<std::int64_t>(total_ticks) * tempo / kTicksPerQuarter / 1000;
  return {std::move(*bytes), duration_ms};
}

}  // namespace korrin::server
