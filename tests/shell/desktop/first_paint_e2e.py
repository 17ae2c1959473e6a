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
        x, y = wait_for(lambda: self.desktop.geometry(window), what="the main window's place")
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
                    region = self.interior(window)
                    looks = []
                    deadline = time.monotonic() + 30
                    while time.monotonic() < deadline:
                        shot = self.desktop.screenshot(f"{remembered}-{len(looks)}")
                        looks.append(self.desktop.brightness(shot, region))
                        # The page's frame has lines, text and icons: many colours.
                        if looks[-1][1] > 8:
                            break
                    self.assertGreater(looks[-1][1], 8, f"the page never painted: {looks}")
                    def is_canvas(mean):
                        return any(low <= mean <= high for low, high in canvases.values())

                    before_page = [mean for mean, _ in looks[:-1]]
                    # The first look may already catch the page; otherwise the window shows the
                    # remembered canvas before it, and once shown, nothing else (a slow build may
                    # catch the moments before the window's first drawing, but never only those).
                    if before_page:
                        shown = next((i for i, mean in enumerate(before_page) if is_canvas(mean)), None)
                        self.assertIsNotNone(shown, f"an empty rectangle until the page: {looks}")
                        low, high = canvases[remembered]
                        self.assertTrue(low <= before_page[shown] <= high, f"not the {remembered} canvas: {looks}")
                        self.assertTrue(all(is_canvas(mean) for mean in before_page[shown:]),
                                        f"the canvas gave way to something else: {looks}")
                finally:
                    stop(program)
                    # The next start must not hand over to this one.
                    wait_for(lambda: not desktop_e2e.program_running(), what="the program ended")


if __name__ == "__main__":
    desktop_e2e.PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
