#!/usr/bin/env python3
"""A player's path through the real program against korrin-server. Signed in: a seeded song is
opened, its notes are drawn, its preview is heard and paused, its performance starts after the
auto-play notice, waits for F8, plays into the recorder window with one press per note and stops
on F9. Without an account: a local score is added through its dialog (the name typed), opened and
performed with the play hotkey changed in the settings, the bubble following, each note pressed
once and every key released at the end.

Run inside a session bus of its own (dbus-run-session).
Usage: player_e2e.py PROGRAM SERVER TLS_DIR RECORDER CLI SCORE.mid
"""
import json
import os
import subprocess
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "shell", "desktop"))
import online_e2e  # noqa: E402
from desktop_e2e import ENTER, wait_for  # noqa: E402
from online_e2e import OnlineDriver, sign_in, start_session  # noqa: E402

RECORDER = CLI = SCORE = None
MAIN_TITLE = "Korrin工具"
BUBBLE_TITLE = "演奏状态"


class PanelDriver(OnlineDriver):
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

    def button(self, text):
        return f"[...document.querySelectorAll('button')].find(b => b.textContent.trim() === {json.dumps(text)})"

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

    def open_panel(self, tab=None):
        """Opens the first song's panel, on the autoplay page's `tab` when one is named."""
        if tab:
            self.choose_page("autoplay")
            self.click_text(tab)
        self.click(self.button("查看"), "a song's 查看 button")
        self.wait_score_view()

    def status(self):
        """The performance status the page last stored."""
        return json.loads(self.run("return localStorage.getItem('harmonica:status')") or "null") or {}


class Recorder:
    """korrin-recorder on the test desktop, standing in for the game's window: it takes the focus
    and keeps every key and button event it receives, read as they come."""

    def __init__(self, desktop):
        self.process = subprocess.Popen([RECORDER, desktop.display], stdout=subprocess.PIPE, text=True)
        self.window = str(json.loads(self.process.stdout.readline())["ready"])
        self.events = []
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.process.stdout:
            if line.strip():
                self.events.append(json.loads(line))

    def note_events(self, hotkeys):
        """The events of the performance: all but those of the hotkeys the player pressed."""
        return [e for e in list(self.events) if e.get("key") not in hotkeys]

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=10)
        self.reader.join(timeout=10)
        self.process.stdout.close()


def key_presses(events):
    return [e for e in events if e["event"] == "key_press" and not e.get("repeat")]


class PlayerTest(unittest.TestCase):
    def setUp(self):
        start_session(self, "korrin-player-", PanelDriver)

    def recorder(self):
        recorder = Recorder(self.desktop)
        self.addCleanup(recorder.close)
        return recorder

    def shot(self, name):
        self.driver.wait_drawn()
        self.desktop.keep_screenshot(name)

    def press(self, key):
        """A press of `key` on the X server's keyboard, held long enough for the play loop to see it."""
        subprocess.run(["xdotool", "keydown", key, "sleep", "0.1", "keyup", key], env=self.desktop.env, check=True)

    def assert_one_press_per_note(self, events):
        """No key repeats while held, no key or button pressed again before its release, and
        nothing left held."""
        self.assertEqual([e for e in events if e.get("repeat")], [], "a held key repeated")
        held = set()
        for e in events:
            name = e.get("key", e.get("button"))
            if e["event"].endswith("press"):
                self.assertNotIn(name, held, f"{name} pressed again while held")
                held.add(name)
            else:
                held.discard(name)
        self.assertEqual(held, set(), "still pressed after the performance")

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

    def test_a_seeded_song_is_drawn_heard_performed_and_stopped(self):
        driver = self.driver
        sign_in(self.root, self.desktop, driver)
        driver.choose_page("autoplay")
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

        # The performance: the first start of the account asks it to accept the auto-play notice,
        # then waits for F8 pressed in the game's window; F9 stops it part way.
        recorder = self.recorder()
        driver.click(driver.button("开始演奏"), "the start button")
        driver.wait_run("return !!document.querySelector('dialog[open]')", "the auto-play notice")
        self.shot("autoplay-notice-dark")
        driver.click(driver.button("同意并继续"), "the auto-play notice's consent")
        wait_for(lambda: driver.status().get("phase") == "waiting", what="the performance to wait for F8")
        self.assertEqual(driver.status().get("play_key"), "F8")
        wait_for(lambda: self.desktop.windows_named(BUBBLE_TITLE), what="the bubble")
        subprocess.run(["xdotool", "windowactivate", "--sync", recorder.window], env=self.desktop.env, check=True)
        self.press("F8")
        wait_for(lambda: len(key_presses(recorder.note_events({"F8"}))) >= 8, timeout=30, what="notes played")
        self.press("F9")
        wait_for(lambda: driver.status().get("phase") == "stopped", what="F9 to stop the performance")
        stopped_ns = time.monotonic_ns()
        wait_for(lambda: not self.desktop.windows_named(BUBBLE_TITLE), what="the bubble to close")
        driver.wait_run(f"return !!{driver.button('开始演奏')}", "the start button back")
        recorder.close()
        played = recorder.note_events({"F8", "F9"})
        self.assert_one_press_per_note(played)
        self.assertEqual([e for e in key_presses(played) if e["t_ns"] > stopped_ns], [], "played after the stop")

    def test_a_local_score_is_added_and_performed_without_an_account(self):
        driver = self.driver
        driver.open("index.html")
        driver.choose_page("autoplay")
        driver.wait_run("return document.body.textContent.includes('需要登录后才能使用口琴曲谱功能')",
                        "the sign-in asked for by the online list")

        # The file comes in through the dialog's file input (the system's file chooser is not the
        # program's); the name taken from it is selected, so the typed name replaces it.
        driver.click_text("本地曲谱")
        driver.click_text("添加")
        with open(SCORE, "rb") as file:
            midi = list(file.read())
        driver.wait_run("const input = document.querySelector('dialog[open] input[type=file]'); if (!input) return false;"
                        "const data = new DataTransfer();"
                        f"data.items.add(new File([new Uint8Array({json.dumps(midi)})], 'ode.mid', {{type: 'audio/midi'}}));"
                        "input.files = data.files; input.dispatchEvent(new Event('change', {bubbles: true})); return true",
                        "the file input")
        driver.wait_run("return document.querySelector('dialog[open]')?.textContent.includes('BPM')", "the analysis")
        driver.keys(*"欢乐颂", ENTER)
        titles = "return [...document.querySelectorAll('li[data-song-id] span[data-song-title]')].map(s => s.title)"
        wait_for(lambda: driver.run(titles) == ["欢乐颂"], what="the added score in the list")
        self.assertFalse(driver.run("return !!document.querySelector('dialog[open]')"))

        # Only the first four seconds are played: the range reaches the performance.
        local_id = json.loads(driver.run("return localStorage.getItem('harmonica:local-songs')"))[0]["localId"]
        driver.run("localStorage.setItem('harmonica_song_prefs', JSON.stringify("
                   f"{{{json.dumps('local:' + local_id)}: {{outPoint: 4}}}}))")
        driver.open_panel()
        self.shot("local-panel-signed-out-dark")

        driver.choose_play_hotkey("F5")

        recorder = self.recorder()
        driver.click(driver.button("开始演奏"), "the start button")
        wait_for(lambda: self.desktop.windows_named(BUBBLE_TITLE), what="the bubble")
        wait_for(lambda: driver.status().get("phase") == "waiting", what="the performance to wait for its hotkey")
        self.assertEqual(driver.status().get("play_key"), "F5")
        self.press("F5")
        wait_for(lambda: driver.status().get("phase") == "done", timeout=60, what="the end of the performance")
        ended = time.monotonic()
        wait_for(lambda: not self.desktop.windows_named(BUBBLE_TITLE), timeout=10, what="the bubble to close")
        self.assertGreater(time.monotonic() - ended, 1.5)
        driver.wait_run(f"return !!{driver.button('开始演奏')}", "the start button back")
        recorder.close()

        played = recorder.note_events({"F5"})
        self.assert_one_press_per_note(played)
        schedule = json.loads(subprocess.run([CLI, "schedule", SCORE, "--range-start", "0", "--range-end", "4"],
                                             capture_output=True, text=True, check=True).stdout)
        # The game's frame rule is on by default: the schedule lists the inputs it plans.
        planned = [i for i in schedule["inputs"] if i["input"] == "key_down"]
        self.assertGreater(len(planned), 0)
        self.assertEqual(len(key_presses(played)), len(planned))


if __name__ == "__main__":
    online_e2e.take_session_arguments()
    RECORDER, CLI, SCORE = (os.path.abspath(sys.argv.pop(1)) for _ in range(3))
    unittest.main(verbosity=2)
