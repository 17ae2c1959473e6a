#!/usr/bin/env python3
"""The main window's first moments in the real program (no compositor, as on a plain X desktop):
from the moment the window is on screen until its page has painted, it shows the canvas colour of
the appearance the page last reported, never an empty (black) rectangle.

Usage: first_paint_e2e.py PROGRAM
"""
import os
import sys
import time
import unittest

import desktop_e2e
from desktop_e2e import Desktop, stop, wait_for

TITLE = "Korrin工具"
WINDOW_SIZE = (1000, 760)


class FirstPaintTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()

    def tearDown(self):
        self.desktop.close()

    def interior(self, window):
        """The window's inside, clear of the rounded corners, as a WxH+X+Y region."""
        x, y = self.desktop.geometry(window)
        inset = 40
        return f"{WINDOW_SIZE[0] - 2 * inset}x{WINDOW_SIZE[1] - 2 * inset}+{x + inset}+{y + inset}"

    def test_the_window_shows_the_remembered_background_until_the_page_paints(self):
        canvases = {"light": (0.85, 1.0), "dark": (0.04, 0.12)}
        # This home's page keeps its first-start theme (dark): with "light" remembered, the page
        # turns its own background dark before its frame paints.
        for remembered in ("light", "dark"):
            with self.subTest(remembered=remembered):
                os.makedirs(self.desktop.data_dir, exist_ok=True)
                with open(os.path.join(self.desktop.data_dir, "window-background"), "w") as file:
                    file.write(remembered)
                program = self.desktop.start()
                try:
                    window = wait_for(lambda: next(iter(
                        w for w in self.desktop.windows_named(TITLE) if self.desktop.is_viewable(w)), None),
                        what="the main window on screen")
                    looks = []
                    deadline = time.monotonic() + 30
                    while time.monotonic() < deadline:
                        shot = self.desktop.screenshot(f"{remembered}-{len(looks)}")
                        looks.append(self.desktop.brightness(shot, self.interior(window)))
                        # The page's frame has lines, text and icons: many colours.
                        if looks[-1][1] > 8:
                            break
                    self.assertGreater(looks[-1][1], 8, f"the page never painted: {looks}")
                    plain = [mean for mean, colours in looks if colours <= 2]
                    for mean in plain:
                        self.assertTrue(any(low <= mean <= high for low, high in canvases.values()),
                                        f"neither canvas (an empty rectangle?): {looks}")
                    if plain:
                        low, high = canvases[remembered]
                        self.assertTrue(low <= plain[0] <= high, f"not the {remembered} canvas first: {looks}")
                finally:
                    stop(program)
                    wait_for(lambda: not self.desktop.windows_named(TITLE), what="the window closed")


if __name__ == "__main__":
    desktop_e2e.PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
