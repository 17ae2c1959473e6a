#!/usr/bin/env python3
"""The song panel in the real program against korrin-server: a seeded song's notes are drawn and
its preview is heard and paused; a local score is performed into the recorder window with the
play hotkey held as a player does, the bubble follows and every key ends released; a hotkey
changed in the settings reaches the bubble.

Run inside a session bus of its own (dbus-run-session).
Usage: player_e2e.py PROGRAM SERVER TLS_DIR RECORDER SCORE.mid
"""
import json
import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "shell", "desktop"))
import desktop_e2e  # noqa: E402
import online_e2e  # noqa: E402
from desktop_e2e import wait_for  # noqa: E402
from online_e2e import OnlineDriver, sign_in, start_session  # noqa: E402

RECORDER = SCORE = None
MAIN_TITLE = "Korrin工具"


class PanelDriver(OnlineDriver):
    def add_local_score(self, path, out_point):
        """Keeps the score file as the local score "ode" ("欢乐颂"), played up to `out_point` seconds."""
        with open(path, "rb") as file:
            analysis = self.call("harmonica_save_local_midi", {"localId": "ode", "bytes": list(file.read())})
        record = {"localId": "ode", "title": "欢乐颂", "authorName": "我", "durationMs": analysis["duration_ms"],
                  "bpm": analysis["bpm"], "fileName": "ode.mid", "createdAt": "2026-01-01T00:00:00Z",
                  "updatedAt": "2026-01-01T00:00:00Z"}
        self.run(f"localStorage.setItem('harmonica:local-songs', {json.dumps(json.dumps([record]))})")
        self.run("localStorage.setItem('harmonica_song_prefs', "
                 f"JSON.stringify({{'local:ode': {{outPoint: {json.dumps(out_point)}}}}}))")

    def choose_play_hotkey(self, key):
        """Sets the play hotkey in the panel's settings by pressing `key` (F5: the window lock would
        otherwise swallow it)."""
        self.click("[...document.querySelectorAll('button:not([data-page])')].find(b => b.textContent.trim() === '设置')",
                   "the settings button of the page")
        self.click("document.querySelector('[data-hotkey=play]')", "the play hotkey button")
        main = self.desktop.windows_named(MAIN_TITLE)[0]
        subprocess.run(["xdotool", "windowactivate", "--sync", main], env=self.desktop.env, check=True)
        subprocess.run(["xdotool", "key", key], env=self.desktop.env, check=True)
        wait_for(lambda: json.loads(self.run("return localStorage.getItem('harmonica_shortcuts')") or "{}")
                 .get("play", {}).get("label") == key, what=f"{key} as the play hotkey")
        self.click_text("完成")

    def click(self, selector_script, what):
        """A WebDriver element click (a real gesture, which unlocks audio) on the element that
        `selector_script` returns."""
        element = wait_for(lambda: self._call("POST", f"/session/{self.session}/execute/sync",
                                              {"script": f"return {selector_script}", "args": []}), what=what)
        key = next(iter(element))
        self._call("POST", f"/session/{self.session}/element/{element[key]}/click", {})

    def button(self, text):
        return f"[...document.querySelectorAll('button')].find(b => b.textContent.trim() === {json.dumps(text)})"

    def open_panel(self, tab=None):
        self.choose_page("autoplay")
        if tab:
            self.click_text(tab)
        self.click(self.button("查看"), "a song's 查看 button")
        self.wait_score_view()


class PlayerTest(unittest.TestCase):
    def setUp(self):
        start_session(self, "korrin-player-", PanelDriver)
        sign_in(self.root, self.desktop, self.driver)

    def note_share(self):
        """The share of the score view's pixels on screen that have the note colour."""
        colour = self.driver.run(
            "const c = document.createElement('canvas').getContext('2d');"
            "c.fillStyle = getComputedStyle(document.documentElement).getPropertyValue('--accent');"
            "c.fillRect(0, 0, 1, 1); return [...c.getImageData(0, 0, 1, 1).data].slice(0, 3);")
        rect = self.driver.run("const r = document.querySelector('[data-testid=score-view]').getBoundingClientRect();"
                               "return [r.x, r.y, r.width, r.height].map(Math.round);")
        window = self.desktop.windows_named(MAIN_TITLE)[0]
        x, y = self.desktop.geometry(window)
        shot = self.desktop.screenshot("score-view")
        region = f"{rect[2]}x{rect[3]}+{x + rect[0]}+{y + rect[1]}"
        rgb = "rgb({},{},{})".format(*colour)
        out = subprocess.run(["convert", shot, "-crop", region, "+repage", "-fuzz", "12%", "-fill", "white",
                              "-opaque", rgb, "-fill", "black", "+opaque", "white", "-colorspace", "Gray",
                              "-format", "%[fx:mean]", "info:"], capture_output=True, text=True, check=True)
        return float(out.stdout)

    def test_a_seeded_song_is_drawn_heard_and_paused(self):
        driver = self.driver
        driver.open_panel()
        self.assertGreater(wait_for(lambda: (share := self.note_share()) > 0.002 and share, what="notes drawn"), 0)
        driver.run("window.__tap = window.__korrinAudioTap()")
        driver.click(driver.button("试听"), "the preview button")
        heard = driver.call_async(
            "const start = performance.now();"
            "while (performance.now() - start < 2000) {"
            "  if (window.__tap.rms() > 0.001) return performance.now() - start;"
            "  await new Promise(r => setTimeout(r, 10)); }"
            "return null;")
        self.assertIsNotNone(heard, "no sound within 2 s of the click")
        print(f"preview heard {heard:.0f} ms after the click", file=sys.stderr)
        driver.click(driver.button("暂停试听"), "the pause button")
        silent = driver.call_async(
            "await new Promise(r => setTimeout(r, 150)); let loud = 0;"
            "for (let i = 0; i < 20; i++) { loud = Math.max(loud, window.__tap.rms());"
            "  await new Promise(r => setTimeout(r, 10)); } return loud;")
        self.assertLess(silent, 0.0005)

    def test_a_local_score_is_performed_with_the_bubble_following(self):
        driver = self.driver
        # Only the first four seconds are played: the range reaches the performance.
        driver.add_local_score(SCORE, out_point=4)
        driver.open_panel("本地曲谱")
        driver.choose_play_hotkey("F5")

        recorder = subprocess.Popen([RECORDER, self.desktop.display], stdout=subprocess.PIPE, text=True)
        self.assertIn("ready", json.loads(recorder.stdout.readline()))
        recorded = ""
        try:
            driver.click(driver.button("开始演奏"), "the start button")
            wait_for(lambda: self.desktop.windows_named("演奏状态"), what="the bubble")
            status = lambda: json.loads(driver.run("return localStorage.getItem('harmonica:status')") or "null") or {}
            wait_for(lambda: status().get("phase") == "waiting", what="the performance to wait for its hotkey")
            self.assertEqual(status().get("play_key"), "F5")
            subprocess.run(["xdotool", "keydown", "F5", "sleep", "0.1", "keyup", "F5"], env=self.desktop.env,
                           check=True)
            wait_for(lambda: status().get("phase") == "done", timeout=60, what="the end of the performance")
            ended = time.monotonic()
            wait_for(lambda: not self.desktop.windows_named("演奏状态"), timeout=10, what="the bubble to close")
            self.assertGreater(time.monotonic() - ended, 1.5)
            driver.wait_run(f"return !!{driver.button('开始演奏')}", "the start button back")
        finally:
            recorder.terminate()
            recorded = recorder.communicate(timeout=10)[0]
        played, held = desktop_e2e.recorded_notes(recorded, "F5")
        self.assertTrue(played, "the performance played nothing")
        self.assertEqual(held, set(), "still pressed after the performance")

if __name__ == "__main__":
    online_e2e.take_session_arguments()
    RECORDER = os.path.abspath(sys.argv.pop(1))
    SCORE = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
