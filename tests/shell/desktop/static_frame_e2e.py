#!/usr/bin/env python3
"""The main page's built markup in the real program: the frame the window paints before any script
has run is, pixel for pixel, the frame React then takes over (title bar, navigation column, the
home page's heading), in both themes, and taking it over reports no error.

Usage: static_frame_e2e.py PROGRAM [SHOTS_DIR]
"""
import os
import subprocess
import sys
import unittest

import desktop_e2e
from desktop_e2e import Desktop, Driver, take_shots_argument, wait_for

# The page as built, its scripts left out: what the window shows before they run. It takes the
# live document's place (with its theme), in a page whose own scripts are then gone with it.
SHOW_BUILT_MARKUP = """
fetch('/index.html').then(r => r.text()).then(html => {
  const markup = html.replace(/<script data-entry[^>]*>[\\s\\S]*?<\\/script>/, '');
  if (markup === html) return done('no entry starter in the built page');
  const built = new DOMParser().parseFromString(markup, 'text/html').documentElement;
  built.className = document.documentElement.className;
  document.documentElement.replaceWith(document.importNode(built, true));
  const sheet = document.querySelector('link[rel=stylesheet]');
  const drawn = () => requestAnimationFrame(() => requestAnimationFrame(() => done(null)));
  if (sheet.sheet) drawn(); else sheet.addEventListener('load', drawn);
}, error => done(String(error)));
"""

# React's own reports when markup and first render differ (in the production build only their
# numbers: 418 text, 419 and 423 a failed hydration, 425 a text mismatch).
HYDRATION_ERRORS = """
const logs = localStorage.getItem('korrin.clientLogs.v1') || '';
return /hydrat|react\\.dev\\/errors\\/4(18|19|23|25)/i.test(logs) ? logs : null;
"""


class StaticFrameTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()
        self.driver = Driver(self.desktop)
        # The page's storage, for the theme.
        self.driver.open("index.html")

    def tearDown(self):
        self.driver.quit()
        self.desktop.close()

    def frame_regions(self):
        """The frame's fixed parts as WxH+X+Y regions of the screen: the title bar, the navigation
        column and the home page's heading, clear of the rounded corners (their edges blend with
        what lies behind the page)."""
        place = self.driver.run("return {x: window.screenX, y: window.screenY, w: innerWidth, h: innerHeight}")
        x, y, width, height = place["x"], place["y"], place["w"], place["h"]
        return {"title bar": f"{width - 48}x44+{x + 24}+{y}",
                "navigation": f"72x{height - 84}+{x}+{y + 44}",
                "heading": f"300x64+{x + 72 + 32}+{y + 44 + 28}"}

    def differing_pixels(self, first, second, region):
        compared = subprocess.run(["compare", "-metric", "AE", f"{first}[{region}]", f"{second}[{region}]",
                                   "null:"], capture_output=True, text=True)
        return int(float(compared.stderr.split()[0]))

    def test_the_built_frame_is_the_live_frame_in_both_themes(self):
        for theme, (low, high) in (("dark", (0.0, 0.2)), ("light", (0.8, 1.0))):
            with self.subTest(theme=theme):
                self.driver.run(f"localStorage.setItem('theme', '{theme}')")
                self.driver.open("index.html")
                self.driver.wait_drawn()
                regions = self.frame_regions()
                live = self.desktop.keep_screenshot(f"live-{theme}")
                self.assertIsNone(self.driver.run_async(SHOW_BUILT_MARKUP))
                self.assertFalse(self.driver.run("return Object.keys(document.querySelector('#app > *'))"
                                                 ".some(k => k.startsWith('__react'))"))
                built = self.desktop.keep_screenshot(f"built-{theme}")
                mean, _ = self.desktop.brightness(built, regions["navigation"])
                self.assertTrue(low <= mean <= high, f"the built frame is not {theme}: {mean}")
                for name, region in regions.items():
                    self.assertEqual(self.differing_pixels(live, built, region), 0,
                                     f"the {name} differs between the built and the live frame ({theme})")
                self.assertIsNone(self.driver.run(HYDRATION_ERRORS))


if __name__ == "__main__":
    desktop_e2e.PROGRAM = os.path.abspath(sys.argv.pop(1))
    take_shots_argument()
    unittest.main(verbosity=2)
