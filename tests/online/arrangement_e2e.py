#!/usr/bin/env python3
"""The song panel's track picker and arrangement suggestions through the real window: a local
score of a tune, a bass line and drums opens with the drums muted; a click mutes the bass, a
Ctrl+click plays the drums alone and a second one brings back the default; the panel then shows
the same three best arrangements the command line finds for the chosen tracks, a click applies
the second, and the forecast of lost notes is shown before the start; the frame rate typed in the
settings is the one the forecast assumes. Screenshots in light and dark.

Run inside a session bus of its own (dbus-run-session).
Usage: arrangement_e2e.py PROGRAM SERVER TLS_DIR CLI
"""
import json
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "shell", "desktop"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import online_e2e  # noqa: E402
from desktop_e2e import CONTROL, ENTER, wait_for  # noqa: E402
from make_fuzz_corpus import ev, meta, smf, tempo, track  # noqa: E402
from online_e2e import OnlineDriver, start_session  # noqa: E402

CLI = None
LOCAL_ID = "three-tracks"


def three_track_midi():
    """A tune partly below the harmonica's range, a bass line and a drum part on channel 10, at
    120 BPM, each track with its name and program."""
    def part(name, channel, program, notes, *head):
        events = [*head, meta(0, 0x03, name.encode()), ev(0, 0xC0 | channel, program)]
        for pitch, beats in notes:
            events += [ev(0, 0x90 | channel, pitch, 96), ev(int(480 * beats), 0x80 | channel, pitch, 0)]
        return track(*events)

    tune = [(p, 0.5) for p in (55, 57, 59, 60, 62, 64, 65, 67, 69, 67, 65, 64, 62, 60, 59, 57)]
    bass = [(p, 1) for p in (36, 43, 41, 43, 36, 43, 41, 36)]
    drums = [(p, 0.5) for p in (36, 38) * 8]
    return smf(1, 480, part("Tune", 0, 0, tune, tempo(0, 500000)), part("Bass", 1, 33, bass),
               part("Drums", 9, 0, drums))


class PanelDriver(OnlineDriver):
    def track(self, index):
        return f"document.querySelector('[data-track=\"{index}\"]')"

    def playing(self):
        return self.run("return [...document.querySelectorAll('[data-track]')]"
                        ".filter(b => b.getAttribute('aria-pressed') === 'true').map(b => +b.dataset.track)")

    def stored(self, key):
        prefs = json.loads(self.run("return localStorage.getItem('harmonica_song_prefs')") or "{}")
        return prefs.get(f"local:{LOCAL_ID}", {}).get(key)

    def modifier_click(self, selector_script):
        """A click with Ctrl held, as real input: the key goes down before the pointer moves and
        comes up after the button is released."""
        x, y = self.run(f"const e = {selector_script}; e.scrollIntoView({{block: 'center'}});"
                        "const r = e.getBoundingClientRect(); return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)]")
        pause = {"type": "pause", "duration": 0}
        self.actions({"type": "key", "id": "keyboard", "actions": [
            {"type": "keyDown", "value": CONTROL}, pause, pause, pause, {"type": "keyUp", "value": CONTROL}]},
            {"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": [
                pause, {"type": "pointerMove", "duration": 0, "origin": "viewport", "x": x, "y": y},
                {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}, pause]})

    def click_centred(self, selector_script, what):
        """A click on the element scrolled to the middle of its scrolling box, clear of what stays at
        the box's foot (the panel's start button)."""
        self.click(f"(() => {{ const e = {selector_script}; e?.scrollIntoView({{block: 'center'}}); return e; }})()", what)

    def button(self, text):
        return f"[...document.querySelectorAll('button')].find(b => b.textContent.trim() === {json.dumps(text)})"

    def suggestions(self):
        """The shown suggestions as (transpose, fold) once they are computed."""
        return self.run("return [...document.querySelectorAll('[data-suggestion]')].map(b => b.dataset.suggestion)")


class ArrangementTest(unittest.TestCase):
    def setUp(self):
        start_session(self, "korrin-arrangement-", PanelDriver)
        folder = tempfile.TemporaryDirectory(prefix="korrin-arrangement-")
        self.addCleanup(folder.cleanup)
        self.score = os.path.join(folder.name, "three.mid")
        with open(self.score, "wb") as file:
            file.write(three_track_midi())

    def cli(self, *args):
        return json.loads(subprocess.run([CLI, *args], capture_output=True, text=True, check=True).stdout)

    def open_panel(self, theme):
        driver = self.driver
        driver.open("index.html")
        driver.run(f"localStorage.setItem('theme', {json.dumps(theme)})")
        driver.open("index.html")
        driver.choose_page("autoplay")
        driver.click_text("本地曲谱")
        driver.click(f"[...(document.querySelector('li[data-song-id=\"local:{LOCAL_ID}\"]')?.querySelectorAll('button') ?? [])]"
                     ".find(b => b.textContent.trim() === '查看')", "the local score's 查看 button")
        driver.wait_score_view()

    def shot(self, name):
        """The panel from its top (the score view and its marks), then from the track picker down."""
        self.driver.run("document.querySelector('aside').scrollTop = 0")
        self.driver.wait_drawn()
        self.desktop.keep_screenshot(f"{name}-score")
        self.driver.run("document.querySelector('aside section[aria-label=音轨]')?.scrollIntoView({block: 'start'})")
        self.driver.wait_drawn()
        self.desktop.keep_screenshot(f"{name}-controls")

    def test_tracks_are_picked_and_a_suggestion_applied_in_the_panel(self):
        driver = self.driver
        driver.open("index.html")
        with open(self.score, "rb") as file:
            self.assertIn("bpm", driver.call("harmonica_save_local_midi", {"localId": LOCAL_ID, "bytes": list(file.read())}))
        record = {"localId": LOCAL_ID, "title": "三个音轨", "authorName": "", "durationMs": 8000, "bpm": 120,
                  "fileName": "three.mid", "createdAt": "2026-12-15T00:00:00Z", "updatedAt": "2026-12-15T00:00:00Z"}
        driver.run(f"localStorage.setItem('harmonica:local-songs', {json.dumps(json.dumps([record]))})")
        self.open_panel("dark")

        listed = self.cli("tracks", self.score)["tracks"]
        self.assertEqual([(t["name"], t["percussion"]) for t in listed], [("Tune", False), ("Bass", False), ("Drums", True)])
        wait_for(lambda: driver.playing() == [0, 1], what="the tune and the bass playing, the drums muted")

        driver.click(driver.track(1), "the bass track")
        wait_for(lambda: driver.playing() == [0], what="the bass muted")
        self.assertEqual(driver.stored("tracks"), [0])

        driver.modifier_click(driver.track(2))
        wait_for(lambda: driver.playing() == [2], what="the drums alone")
        self.assertEqual(driver.stored("tracks"), [2])
        driver.modifier_click(driver.track(2))
        wait_for(lambda: driver.playing() == [0, 1], what="the default choice back")
        self.assertIsNone(driver.stored("tracks"))

        driver.click(driver.track(1), "the bass track")
        wait_for(lambda: driver.playing() == [0], what="the bass muted again")
        best = self.cli("suggest", self.score, "--tracks", "0", "--count", "3")["arrangements"]
        expected = [f"{a['transpose']}:{1 if a['octaveFold'] else 0}" for a in best]
        wait_for(lambda: driver.suggestions() == expected, what=f"the suggestions {expected}")
        figures = driver.run("return [...document.querySelectorAll('[data-suggestion]')].map(b => b.lastChild.textContent)")
        self.assertTrue(all("每秒换区" in f for f in figures), figures)
        forecast = driver.wait_run("return document.querySelector('[data-testid=loss-forecast]')?.textContent",
                                   "the forecast of lost notes")
        self.assertIn("速度 1× 下", forecast)

        driver.click_centred(f"document.querySelector('[data-suggestion=\"{expected[1]}\"]')", "the second suggestion")
        transpose, fold = expected[1].split(":")
        wait_for(lambda: driver.stored("transpose") == int(transpose), what="the suggestion's transposition stored")
        self.assertEqual(driver.stored("octaveFold"), fold == "1")
        wait_for(lambda: driver.run(f"return document.querySelector('[data-suggestion=\"{expected[1]}\"]')"
                                    ".getAttribute('aria-pressed')") == "true", what="the applied suggestion marked")
        self.shot("arrangement-panel-dark")

        # The choice is the song's: it is there again after the page is opened anew, in light.
        self.open_panel("light")
        wait_for(lambda: driver.playing() == [0], what="the remembered choice")
        wait_for(lambda: len(driver.suggestions()) == 3, what="the suggestions")
        self.shot("arrangement-panel-light")

        # The game's frame rate, typed in the settings, is what the forecast assumes.
        driver.click("[...document.querySelectorAll('button:not([data-page])')].find(b => b.textContent.trim() === '设置')",
                     "the settings button of the page")
        driver.click("document.getElementById('frame-rate')", "the frame rate field")
        driver.keys(*"30", ENTER)
        wait_for(lambda: driver.run("return localStorage.getItem('harmonica_frame_rate')") == "30", what="the rate stored")
        self.desktop.keep_screenshot("settings-frame-rate-light")
        driver.click_centred(driver.button("完成"), "the settings' 完成 button")
        wait_for(lambda: driver.run("return document.querySelector('[data-testid=loss-forecast]')?.title") == "按游戏每秒 30 帧估算",
                 what="the forecast at 30 frames per second")


if __name__ == "__main__":
    online_e2e.take_session_arguments()
    CLI = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
