#!/usr/bin/env python3
"""Moving around the score editor's roll in the real program: a Ctrl+wheel zoom keeps the beat
under the pointer, the plain wheel scrolls, a middle-button drag pans the roll with the pointer,
while playing the drawn playhead follows the music, and the wheel over the BPM field steps the digit
under the pointer.

Usage: editor_view_e2e.py PROGRAM [SCREENSHOT_DIR]
"""
import os
import subprocess
import sys
import unittest

import desktop_e2e
import editor_e2e
from desktop_e2e import Driver, wait_for


class EditorViewTest(editor_e2e.EditorDesktopTest):
    def view(self, driver):
        return driver.run("const d = document.getElementById('roll').dataset;"
                          "return Object.fromEntries(Object.entries(d).map(([k, v]) => [k, +v]))")

    def roll_origin(self, driver):
        """Viewport coordinates of the roll's top left corner (right of the keys, below the ruler)."""
        box = driver.run("const c = document.getElementById('roll'); const r = c.getBoundingClientRect();"
                         "return {left: r.left + +c.dataset.rollLeftPx, top: r.top + +c.dataset.rollTopPx}")
        return box["left"], box["top"]

    def xdotool(self, *steps):
        """Real X pointer and key input on the editor window, at page coordinates."""
        window = wait_for(self.desktop.active_window, what="the editor window")
        subprocess.run(["xdotool", *[str(step) if step != "WINDOW" else window for step in steps]],
                       env=self.desktop.env, check=True)

    def test_wheel_zoom_middle_drag_pan_playhead_and_bpm_wheel(self):
        driver = Driver(self.desktop, "--automation-window=score-editor")
        try:
            editor = self.editor_with_a_note(driver)
            left, top = self.roll_origin(driver)
            start = self.view(driver)

            # Ctrl+wheel up: one step of 1.15 around the pointer, 200 px into the roll.
            x, y = int(left + 200), int(top + 100)
            beat_under = start["leftBeat"] + (x - left) / start["pxPerBeat"]
            self.xdotool("mousemove", "--window", "WINDOW", x, y, "keydown", "ctrl", "click", 4, "keyup", "ctrl")
            zoomed = wait_for(lambda: (v := self.view(driver))["pxPerBeat"] != start["pxPerBeat"] and v,
                              what="the time zoom")
            self.assertAlmostEqual(zoomed["pxPerBeat"], start["pxPerBeat"] * 1.15, places=3)
            self.assertAlmostEqual(zoomed["leftBeat"] + (x - left) / zoomed["pxPerBeat"], beat_under, delta=0.05)
            self.assertEqual(zoomed["rowPx"], start["rowPx"])

            # The plain wheel scrolls down towards lower pitches and keeps the zoom.
            self.xdotool("click", 5)
            scrolled = wait_for(lambda: (v := self.view(driver))["topPitch"] < zoomed["topPitch"] and v,
                                what="the wheel scroll")
            self.assertEqual(scrolled["pxPerBeat"], zoomed["pxPerBeat"])

            # A middle-button drag 120 px left and 54 px down: the roll moves with the pointer.
            self.xdotool("mousedown", 2, "mousemove", "--window", "WINDOW", x - 60, y + 27,
                         "mousemove", "--window", "WINDOW", x - 120, y + 54, "mouseup", 2)
            # The view changes once per motion event, so wait for the whole drag, not its first half.
            pan_beats = 120 / scrolled["pxPerBeat"]
            panned = wait_for(lambda: abs((v := self.view(driver))["leftBeat"] - scrolled["leftBeat"] - pan_beats) < 0.05
                              and v, what="the pan by the whole drag")
            self.assertAlmostEqual(panned["topPitch"] - scrolled["topPitch"], 54 / scrolled["rowPx"], delta=0.1)
            self.assertEqual(len(editor.notes()), 1)
            self.shot("editor-zoomed-and-panned")

            # While playing the playhead follows the music; stopping puts it back on the cue.
            editor.click("play")
            wait_for(lambda: self.view(driver)["playheadBeat"] > 0.1, what="the playhead to move", timeout=5)
            editor.click("play")
            wait_for(lambda: self.view(driver)["playheadBeat"] == 0, what="the playhead back on the cue")

            # The wheel over the tens digit of the BPM field, in the middle of "120", adds 10.
            field = driver.run("const r = document.querySelector('input[aria-label=BPM]').getBoundingClientRect();"
                               "return [r.left + r.width / 2, r.top + r.height / 2]")
            self.xdotool("mousemove", "--window", "WINDOW", int(field[0]), int(field[1]), "click", 4)
            wait_for(lambda: driver.run("return document.querySelector('input[aria-label=BPM]').value") == "130",
                     what="BPM 130")
        finally:
            driver.quit()


if __name__ == "__main__":
    desktop_e2e.PROGRAM = os.path.abspath(sys.argv.pop(1))
    desktop_e2e.take_shots_argument()
    unittest.main(verbosity=2)
