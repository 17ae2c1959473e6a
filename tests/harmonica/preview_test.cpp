/*
 * Feeds small note lists to preview_notes_from and checks which notes survive and how they are
 * shaped. Notes that start close together compete as a cluster, and the winner depends on pitch
 * and on the distance to the last accepted note. A winner that is too short is dropped; the others
 * get a duration cut at the next start, a hold and fade, and a folded name.
 */
#include "harmonica/preview.h"

#include <gtest/gtest.h>

namespace korrin::harmonica {
namespace {

ExtractedNote note(double start, double end, int pitch, int velocity = 90) {
  return {start, end, static_cast<std::uint8_t>(pitch), static_cast<std::uint8_t>(velocity)};
}

TEST(Preview, ClusterChoiceStaysNearTheLastAcceptedPitch) {
  // C4-E4-G4 with a C6 20 ms later: one cluster, the C6 wins.
  auto first =
      preview_notes_from({note(1, 2, 60), note(1, 2, 64), note(1, 2, 67), note(1.02, 2, 84)});
  ASSERT_TRUE(first.ok());
  ASSERT_EQ(first->size(), 1u);
  EXPECT_EQ((*first)[0].pitch, 84);

  // After an accepted G4, the C6 is 17 semitones away and only the triad competes.
  auto after = preview_notes_from(
      {note(0, 0.5, 67), note(1, 2, 60), note(1, 2, 64), note(1, 2, 67), note(1.02, 2, 84)});
  ASSERT_EQ(after->size(), 2u);
  EXPECT_EQ((*after)[1].pitch, 67);
  EXPECT_DOUBLE_EQ((*after)[0].dur, 0.5);

  // When no member is near, every member competes.
  auto far = preview_notes_from({note(0, 0.5, 60), note(1, 2, 90), note(1, 2, 80)});
  EXPECT_EQ((*far)[1].pitch, 90);
}

TEST(Preview, ShortChoicesAreRejectedWithoutMovingTheLastPitch) {
  // Had 96 been accepted, 86 would be 10 semitones away and 74 would be 22, so 86 would win.
  auto out =
      preview_notes_from({note(0, 1, 60), note(1, 1.01, 96), note(2, 3, 74), note(2, 3, 86)});
  ASSERT_EQ(out->size(), 2u);
  EXPECT_EQ((*out)[1].pitch, 74) << "86 is 26 semitones from 60; 96 was never accepted";
  EXPECT_EQ(preview_notes_from({note(0, 0.011, 60)}).error(), "曲谱没有可预览的音符");
  EXPECT_EQ(preview_notes_from({}).error(), "曲谱没有可预览的音符");
}

TEST(Preview, EnvelopeNamesAndLegatoClip) {
  const std::tuple<double, double, double> envelopes[] = {{2, 1.44, 0.56}, {4, 2.88, 1.12},
                                                          {10, 8.6, 1.4},  {1.25, 1.25, 0.5},
                                                          {0.3, 0.3, 0.5}, {1.3, 0.85, 0.45}};
  // Durations up to 1.25 s are held in full with a 0.5 s fade on top. The longer ones are split:
  // the fade takes 28 percent, kept within 0.45 and 1.4, so 10 s fades for 1.4 and not 2.8.
  for (auto [dur, hold, fade] : envelopes) {
    EXPECT_NEAR(preview_envelope(dur).hold, hold, 1e-9) << dur;
    EXPECT_NEAR(preview_envelope(dur).fade, fade, 1e-9) << dur;
  }
  auto out = preview_notes_from({note(0, 5, 50), note(2, 3, 61), note(2.5, 2.7, 110)});
  ASSERT_EQ(out->size(), 3u);
  EXPECT_EQ((*out)[0].name, "D4");
  // Folding changes the name alone: 50 is named as 62 but keeps its own pitch.
  EXPECT_EQ((*out)[0].pitch, 50);
  EXPECT_DOUBLE_EQ((*out)[0].dur, 2);
  EXPECT_NEAR((*out)[0].hold, 1.44, 1e-12);
  EXPECT_DOUBLE_EQ((*out)[1].dur, 0.5);
  EXPECT_EQ((*out)[1].name, "Cs4");
  EXPECT_EQ((*out)[2].name, "D6");
}

}  // namespace
}  // namespace korrin::harmonica
