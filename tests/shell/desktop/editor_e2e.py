#!/usr/bin/env python3
"""The score editor in the real program: notes drawn with the mouse, undo and redo, a note dragged
and a drag cancelled with Escape, playback heard on the master gain, a save listed in the local
score index and reopened exactly as saved, the question before closing with unsaved work, and the
hand-off when the main window asks for another score. Screenshots in light and dark.

Usage: editor_e2e.py PROGRAM [SCREENSHOT_DIR]
"""
import json
import os
import subprocess
import sys
import unittest

import desktop_e2e
from desktop_e2e import CONTROL, ENTER, ESCAPE, SHIFT, Desktop, Driver, wait_for

ELEMENT = "element-6066-11e4-a52e-4f735466cecf"


class Editor:
    """The editor page behind a driver: pointer and key actions on the roll."""

    def __init__(self, driver):
        self.driver = driver

    def point(self, beat, pitch):
        """Viewport coordinates of the middle of a row at a beat, from the geometry the page reports."""
        view = self.driver.run(
            "const c = document.getElementById('roll'); const r = c.getBoundingClientRect();"
            "return {left: r.left, top: r.top, ...Object.fromEntries(Object.entries(c.dataset).map(([k, v]) => [k, +v]))}")
        x = view["left"] + view["rollLeftPx"] + (beat - view["leftBeat"]) * view["pxPerBeat"] + 4
        y = view["top"] + view["rollTopPx"] + (view["topPitch"] - (pitch + 1)) * view["rowPx"] + view["rowPx"] / 2
        return int(x), int(y)

    def click_roll(self, beat, pitch):
        x, y = self.point(beat, pitch)
        self.driver.actions({"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": [
            {"type": "pointerMove", "duration": 0, "origin": "viewport", "x": x, "y": y},
            {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]})

    def press_and_drag(self, start, end):
        """Presses the left button on a point and moves to another in steps, holding the button."""
        (x0, y0), (x1, y1) = start, end
        steps = [{"type": "pointerMove", "duration": 20, "origin": "viewport",
                  "x": int(x0 + (x1 - x0) * i / 8), "y": int(y0 + (y1 - y0) * i / 8)} for i in range(1, 9)]
        self.actions({"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": [
            {"type": "pointerMove", "duration": 0, "origin": "viewport", "x": x0, "y": y0},
            {"type": "pointerDown", "button": 0}, *steps]})

    def release(self):
        self.actions({"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
                      "actions": [{"type": "pointerUp", "button": 0}]})

    def keys(self, *values, control=False):
        self.driver.keys(*values, control=control)

    def wait_roll(self):
        wait_for(lambda: self.driver.run("return !!document.getElementById('roll')?.dataset.rowPx"), what="the roll")

    def notes(self):
        return self.driver.run("return window.__korrinEditorNotes()")

    def wait_notes(self, count):
        return wait_for(lambda: len(notes := self.notes()) == count and notes, what=f"{count} notes")

    def footer(self):
        # Empty until the page has rendered: a wait right after opening the page sees no footer yet.
        return self.driver.run("return document.getElementById('footer')?.textContent ?? ''")

    def dialog_title(self):
        return self.driver.run("const d = document.querySelector('dialog[open]'); return d && d.getAttribute('aria-label')")

    def level(self):
        return self.driver.run("return (window.__editorTap = window.__editorTap || window.__korrinAudioTap()).rms()")

    def click(self, element_id):
        found = self.driver._call("POST", f"/session/{self.driver.session}/element",
                                  {"using": "css selector", "value": f"#{element_id}"})
        self.driver._call("POST", f"/session/{self.driver.session}/element/{found[ELEMENT]}/click", {})

    def click_button_text(self, text):
        """A button of the page (outside dialogs) showing exactly this text."""
        found = self.driver._call("POST", f"/session/{self.driver.session}/element",
                                  {"using": "xpath", "value": f"//header/following::button[normalize-space(.)='{text}']"})
        self.driver._call("POST", f"/session/{self.driver.session}/element/{found[ELEMENT]}/click", {})

    def click_button(self, text):
        found = self.driver._call("POST", f"/session/{self.driver.session}/element",
                                  {"using": "xpath", "value": f"//dialog[@open]//button[normalize-space(.)='{text}']"})
        self.driver._call("POST", f"/session/{self.driver.session}/element/{found[ELEMENT]}/click", {})


class EditorDesktopTest(unittest.TestCase):
    """A desktop of its own for each test, and screenshots kept when a folder was given."""

    def setUp(self):
        self.desktop = Desktop()

    def tearDown(self):
        self.desktop.close()

    def shot(self, name):
        self.desktop.keep_screenshot(name)

    def editor_with_a_note(self, driver):
        """The editor page with one note drawn at beat 1, pitch 72."""
        driver.open("editor.html")
        editor = Editor(driver)
        editor.wait_roll()
        editor.click_roll(1, 72)
        editor.wait_notes(1)
        return editor


class EditorTest(EditorDesktopTest):
    def test_draw_undo_play_save_reopen_and_close(self):
        driver = Driver(self.desktop, "--automation-window=score-editor")
        try:
            driver.open("editor.html")
            editor = Editor(driver)
            editor.wait_roll()
            for beat, pitch in [(0, 72), (1, 74), (2, 76)]:
                editor.click_roll(beat, pitch)
            drawn = editor.wait_notes(3)
            self.assertEqual([(n["t"], n["pitch"], n["dur"]) for n in drawn],
                             [(0, 72, 0.25), (1, 74, 0.25), (2, 76, 0.25)])
            self.assertIn("3 个音符", editor.footer())
            self.assertIn("未保存", editor.footer())

            editor.keys("z", control=True)
            editor.wait_notes(2)
            self.actions_redo(editor)
            editor.wait_notes(3)

            # Playing is heard on the master gain; stopping silences it.
            editor.click("play")
            wait_for(lambda: editor.level() > 0.001, what="sound after 播放", timeout=5)
            self.shot("editor-playing-dark")
            # Space stops it once, although the focused button would click on it too.
            editor.keys(" ")
            wait_for(lambda: editor.level() < 0.0005, what="silence after Space", timeout=3)
            self.assertEqual(driver.run("return document.getElementById('play').textContent"), "播放")

            # The piano: all 88 samples decode (one failure would stop playback with its notice).
            editor.click_button_text("设置")
            editor.click_button("钢琴")
            editor.click_button("关闭")
            editor.click("play")
            wait_for(lambda: editor.level() > 0.001, what="piano sound after 播放", timeout=10)
            editor.click("play")
            self.assertFalse(driver.run("return !!document.querySelector('[role=alert]')"))

            # Ctrl+S asks for the title with the cursor in its field; Escape leaves it, and the
            # title typed next time is saved by Enter. The first save says where the score went.
            editor.keys("s", control=True)
            wait_for(lambda: editor.dialog_title() == "保存曲谱", what="the save dialog")
            editor.keys(ESCAPE)
            wait_for(lambda: editor.dialog_title() is None, what="Escape to close the save dialog")
            editor.keys("s", control=True)
            wait_for(lambda: editor.dialog_title() == "保存曲谱", what="the save dialog again")
            self.shot("editor-save-dark")
            editor.keys(*"小星星", ENTER)
            wait_for(lambda: editor.dialog_title() == "已保存到本地曲谱", what="the first-save notice")
            editor.click_button("知道了")
            index = json.loads(driver.run("return localStorage.getItem('harmonica:local-songs')"))
            self.assertEqual([r["title"] for r in index], ["小星星"])
            self.assertIn("上次保存", editor.footer())
            saved = editor.notes()

            driver.open(f"editor.html?localId={index[0]['localId']}")
            wait_for(lambda: "小星星" in editor.footer(), what="the reopened score")
            reopened = editor.notes()
            self.assertEqual(len(reopened), len(saved))
            for a, b in zip(saved, reopened):
                for key in ("t", "dur"):
                    self.assertAlmostEqual(a[key], b[key], places=3)
                self.assertEqual((a["pitch"], a["velocity"]), (b["pitch"], b["velocity"]))
            self.assertIn("上次保存", editor.footer())

            # Unsaved work: the close button asks, and keeping on editing keeps the window.
            editor.click_roll(3, 77)
            editor.wait_notes(4)
            editor.click("close")
            wait_for(lambda: editor.dialog_title() == "放弃未保存的修改？", what="the close question")
            self.shot("editor-close-question-dark")
            editor.click_button("继续编辑")
            wait_for(lambda: editor.dialog_title() is None, what="the question to go")
            # The window manager's close asks the same question and keeps the window.
            window = self.desktop.active_window()
            self.wm_close(window)
            wait_for(lambda: editor.dialog_title() == "放弃未保存的修改？", what="the question on a system close")
            self.assertIsNotNone(self.desktop.geometry(window))
            editor.click_button("继续编辑")
            # Undoing back to what was saved reads as saved again, and the window closes at once.
            editor.keys("z", control=True)
            wait_for(lambda: "上次保存" in editor.footer(), what="saved again after undo")
            self.wm_close(window)
            wait_for(lambda: self.desktop.geometry(window) is None, what="the unchanged editor to close")
        finally:
            driver.quit()

    def wm_close(self, window):
        """Closes a window as a player would, through the window manager's close key."""
        subprocess.run(["xdotool", "windowactivate", "--sync", window, "key", "alt+F4"], env=self.desktop.env,
                       check=True)

    def actions_redo(self, editor):
        editor.driver.actions({"type": "key", "id": "keyboard", "actions": [
            {"type": "keyDown", "value": CONTROL}, {"type": "keyDown", "value": SHIFT},
            {"type": "keyDown", "value": "z"}, {"type": "keyUp", "value": "z"},
            {"type": "keyUp", "value": SHIFT}, {"type": "keyUp", "value": CONTROL}]})

    def test_a_dragged_note_moves_and_escape_puts_it_back(self):
        driver = Driver(self.desktop, "--automation-window=score-editor")
        try:
            editor = self.editor_with_a_note(driver)
            place = lambda: [(n["t"], n["pitch"]) for n in editor.notes()]

            editor.press_and_drag(editor.point(1, 72), editor.point(3, 74))
            editor.release()
            wait_for(lambda: place() == [(3, 74)], what="the note dragged to beat 3")

            # Escape while the button is still held: the note goes back, and the release does nothing.
            editor.press_and_drag(editor.point(3, 74), editor.point(5, 77))
            wait_for(lambda: place() == [(5, 77)], what="the note following the pointer")
            editor.keys("\ue00c")
            wait_for(lambda: place() == [(3, 74)], what="the note back where the drag began")
            editor.release()
            driver.wait_drawn()
            self.assertEqual(place(), [(3, 74)])

            # The cancelled drag left no step: one undo takes back the first drag, the next the note.
            editor.keys("z", control=True)
            wait_for(lambda: place() == [(1, 72)], what="the first drag undone")
            editor.keys("z", control=True)
            wait_for(lambda: place() == [], what="the note undone")
        finally:
            driver.quit()

    def test_the_main_window_asking_for_another_score_gets_the_question_first(self):
        driver = Driver(self.desktop, "--automation-window=main", "--automation-window=score-editor")
        try:
            driver.open("index.html")
            main = driver.window_handle()
            driver.run("window.confirmed = []; window.__korrin.listen('score-editor-replace-confirmed',"
                       " e => confirmed.push(e.payload));")
            driver.run("localStorage.setItem('theme', 'light')")
            driver.new_window()
            driver.open("editor.html")
            editor = Editor(driver)
            editor.wait_roll()
            editor.click_roll(0, 72)
            editor.wait_notes(1)
            driver.switch_to(main)
            self.assertIsNone(driver.call("create_score_editor_window", {"localId": "other-score"}))
            editor_handle = [h for h in driver._call("GET", f"/session/{driver.session}/window/handles") if h != main][0]
            driver.switch_to(editor_handle)
            wait_for(lambda: editor.dialog_title() == "放弃未保存的修改？", what="the question")
            self.assertFalse(driver.is_dark())
            self.shot("editor-question-light")
            editor.click_button("不保存并关闭")
            driver.switch_to(main)
            self.assertEqual(wait_for(lambda: driver.run("return confirmed"), what="the hand-off"), ["other-score"])
            # The main window opens the editor again, on the score it asked for.
            wait_for(lambda: self.desktop.windows_named("制作曲谱"), what="the editor on the other score")
        finally:
            driver.quit()


if __name__ == "__main__":
    desktop_e2e.PROGRAM = os.path.abspath(sys.argv.pop(1))
    desktop_e2e.take_shots_argument()
    unittest.main(verbosity=2)
