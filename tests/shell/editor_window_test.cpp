/*
 * Runs EditorWindow against a fake host, a recording event sink and an injected wait function, so
 * that waiting for a window to close takes no real time. There is one window, labelled
 * "score-editor": open() creates it when absent, and otherwise focuses it and may send an event
 * asking it to give way to another score. When the request's second field is true, open() first
 * waits for the old window to go. What the page reports about changes decides whether an outside
 * close has to ask first.
 */
#include "score_editor/editor_window.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/fake/fake_window.h"

namespace korrin::score_editor {
namespace {

struct RecordingSink final : EventSink {
  void emit(const std::string& name, const Json& payload) override {
    events.emplace_back(name, payload);
  }
  std::vector<std::pair<std::string, Json>> events;
};

struct Fixture {
  // The sleeper lets the test close the editor after a number of waits.
  EditorWindow editor{host, [this](std::chrono::milliseconds) {
                        ++sleeps;
                        if (sleeps == close_after_sleeps)
                          (void)host.find("score-editor")->destroy();
                      }};
  platform::fake::FakeWindowHost host;
  RecordingSink sink;
  int sleeps = 0;
  // The first wait already makes sleeps 1, so -1 never matches and the editor stays open unless a
  // test sets a count.
  int close_after_sleeps = -1;
};

TEST(EditorWindow, RejectsIdsThatCannotGoIntoThePageAddress) {
  Fixture f;
  for (const std::string& id :
       std::vector<std::string>{"a/b", "../x", "a?b", "a b", std::string(65, 'a')}) {
    // The id ends up in the page's query string, so separators, spaces and a 65-character id are
    // refused before any window exists.
    EXPECT_EQ(f.editor.open({id, false}, f.sink).error(), "本地曲谱 ID 无效") << id;
  }
  EXPECT_TRUE(f.host.windows().empty());
}

TEST(EditorWindow, OpensForALocalScoreOrANewOne) {
  Fixture f;
  // An empty id opens the bare editor page, without a localId in the address.
  ASSERT_TRUE(f.editor.open({"", false}, f.sink).ok());
  EXPECT_EQ(f.host.fake("score-editor")->window_spec().page, "editor.html");
  (void)f.host.find("score-editor")->destroy();
  ASSERT_TRUE(f.editor.open({"Song-1", false}, f.sink).ok());
  const auto window = f.host.fake("score-editor");
  EXPECT_EQ(window->window_spec().page, "editor.html?localId=Song-1");
  EXPECT_EQ(window->window_spec().title, "制作曲谱");
}

TEST(EditorWindow, AsksBeforeAnOutsideCloseOnlyWhileItsPageReportsChanges) {
  Fixture f;
  // Reported with no editor open, this must not carry over: opening "a" starts from "no changes",
  // so the next check does not ask either.
  f.editor.report_changes(true);
  EXPECT_FALSE(f.editor.ask_before_close(f.sink)) << "no editor open";
  ASSERT_TRUE(f.editor.open({"a", false}, f.sink).ok());
  EXPECT_FALSE(f.editor.ask_before_close(f.sink)) << "a new page has reported nothing";
  f.editor.report_changes(true);
  EXPECT_TRUE(f.editor.ask_before_close(f.sink));
  ASSERT_EQ(f.sink.events.size(), 1u);
  EXPECT_EQ(f.sink.events[0].first, "score-editor-close-requested");
  f.editor.report_changes(false);
  EXPECT_FALSE(f.editor.ask_before_close(f.sink));
}

TEST(EditorWindow, AnOpenEditorIsFocusedAndAskedToGiveWay) {
  Fixture f;
  ASSERT_TRUE(f.editor.open({"a", false}, f.sink).ok());
  const auto window = f.host.fake("score-editor");
  // Without an id there is no other score to make room for, so the open editor is only brought to
  // the front and no event is sent.
  ASSERT_TRUE(f.editor.open({std::nullopt, false}, f.sink).ok());
  EXPECT_TRUE(f.sink.events.empty());
  ASSERT_TRUE(f.editor.open({"b", false}, f.sink).ok());
  ASSERT_EQ(f.sink.events.size(), 1u);
  EXPECT_EQ(f.sink.events[0].first, "score-editor-request-close");
  EXPECT_EQ(f.sink.events[0].second, Json("b"));
  // One focus for each of the two later opens; creating the window does not count.
  EXPECT_EQ(window->focus_count(), 2);
  EXPECT_EQ(f.host.fake("score-editor"), window);
  // The page is still that of "a": open() neither replaces nor navigates the window, it only sends
  // the new id along with the event.
  EXPECT_EQ(window->window_spec().page, "editor.html?localId=a");
}

TEST(EditorWindow, AfterCloseWaitsForTheOldWindowThenOpens) {
  Fixture f;
  ASSERT_TRUE(f.editor.open({"b", true}, f.sink).ok());
  EXPECT_EQ(f.sleeps, 0) << "nothing to wait for";

  // The third wait destroys the window, so the check after it finds no editor and "c" opens.
  f.close_after_sleeps = 3;
  f.sleeps = 0;
  (void)f.host.find("score-editor")->destroy();
  ASSERT_TRUE(f.editor.open({"a", false}, f.sink).ok());
  ASSERT_TRUE(f.editor.open({"c", true}, f.sink).ok());
  EXPECT_EQ(f.sleeps, 3);
  EXPECT_EQ(f.host.fake("score-editor")->window_spec().page, "editor.html?localId=c");
}

TEST(EditorWindow, AfterCloseGivesUpOnAnEditorThatStaysOpen) {
  Fixture f;
  ASSERT_TRUE(f.editor.open({"a", false}, f.sink).ok());
  const auto window = f.host.fake("score-editor");
  EXPECT_EQ(f.editor.open({"b", true}, f.sink).error(), kEditorNotClosed);
  EXPECT_EQ(f.sleeps, 99) << "100 checks with a wait between each";
  // Giving up leaves the old editor in place, the same window as before, and "b" is not opened.
  EXPECT_EQ(f.host.fake("score-editor"), window);
}

TEST(EditorWindow, CreationFailureCarriesTheSystemText) {
  Fixture f;
  f.host.fail_next_create("no display");
  EXPECT_EQ(f.editor.open({"a", false}, f.sink).error(), "打开制作窗口失败: no display");
}

TEST(EditorWindow, AnUpdateAsksTheEditorToCloseAndIsRefusedWhileItStays) {
  struct Case {
    const char* name;
    bool open;
    std::optional<std::string> close_failure;
    bool closes;
  };
  for (const Case& c : std::vector<Case>{{"no editor", false, std::nullopt, true},
                                         {"the editor closes", true, std::nullopt, true},
                                         {"the user keeps editing", true, "kept", false}}) {
    Fixture f;
    if (c.open) {
      ASSERT_TRUE(f.editor.open({"a", false}, f.sink).ok());
      // With nullopt the fake closes normally; with "kept" its close fails, which stands in for a
      // user who stays in the editor.
      f.host.fake("score-editor")->fail_close(c.close_failure);
    }
    const Status closed = f.editor.close_before_quit(std::chrono::seconds(1));
    EXPECT_EQ(closed.ok(), c.closes) << c.name;
    if (!c.closes) {
      EXPECT_EQ(closed.error(), "请先关闭制作曲谱窗口后再更新") << c.name;
      // Opening adds nothing to the count, so this one focus comes from the refused close, which
      // brings the editor forward for the user.
      EXPECT_EQ(f.host.fake("score-editor")->focus_count(), 1) << c.name;
    }
    EXPECT_EQ(f.host.find("score-editor") == nullptr, c.closes) << c.name;
  }
}

}  // namespace
}  // namespace korrin::score_editor
