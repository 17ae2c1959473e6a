/*
 * Checks note naming, folding of pitches into the playable 60 to 97, and the conversion of
 * extracted notes to score notes with a duration.
 */
#include "harmonica/note_model.h"

#include <gtest/gtest.h>

namespace korrin::harmonica {
namespace {

TEST(NoteModel, NamesAcrossTheWholeKeyRange) {
  const std::pair<int, const char*> cases[] = {{0, "C-1"}, {60, "C4"},  {61, "Cs4"}, {72, "C5"},
                                               {96, "C7"}, {97, "Cs7"}, {70, "As4"}, {127, "G9"}};
  for (auto [pitch, name] : cases) EXPECT_EQ(note_name(static_cast<std::uint8_t>(pitch)), name);
}

TEST(NoteModel, FoldKeepsPitchClassAndLandsInRange) {
  // A pitch outside the range moves by as few whole octaves as bring it inside: 47 goes up 24 to
  // 71, 110 comes down 24 to 86.
  const std::pair<int, int> cases[] = {{59, 71}, {48, 60},  {47, 71},  {0, 60},
                                       {98, 86}, {109, 97}, {110, 86}, {127, 91}};
  for (auto [in, out] : cases) EXPECT_EQ(fold_to_range(static_cast<std::uint8_t>(in)), out) << in;
  for (int p = 0; p < 128; ++p) {
    const auto folded = fold_to_range(static_cast<std::uint8_t>(p));
    EXPECT_TRUE(is_playable(folded));
    EXPECT_EQ(folded % 12, p % 12);
    if (is_playable(static_cast<std::uint8_t>(p))) {
      EXPECT_EQ(folded, p);
    }
  }
  EXPECT_FALSE(is_playable(59));
  EXPECT_FALSE(is_playable(98));
}

TEST(NoteModel, ScoreNotesDropOnlyNotesShorterThanTheLimit) {
  const std::vector<ExtractedNote> in = {
      {1.0, 1.008, 60, 90}, {2.0, 2.0079, 61, 90}, {3.0, 2.5, 62, 90}, {0.5, 0.75, 63, 1}};
  const auto out = to_score_notes(in);
  // The limit of 8 ms is inclusive: 0.008 stays and 0.0079 goes, as does the note that ends before
  // it starts. Input order is kept, so 0.5 follows 1.0.
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].pitch, 60);
  EXPECT_NEAR(out[0].dur, 0.008, 1e-12);
  EXPECT_EQ(out[1], (ScoreNote{0.5, 0.25, 63, 1}));
  EXPECT_TRUE(to_score_notes({}).empty());
}

}  // namespace
}  // namespace korrin::harmonica
