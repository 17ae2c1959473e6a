#!/usr/bin/env python3
"""A performance in the real program as a player meets it under Xvfb. The bubble, read from the
screen: while the performance waits it names the play hotkey the player chose (on the first start
and on the next), once the player presses it it shows the time, and the stop hotkey closes it.
Held note keys reach the game window once, and however the program ends (the stop hotkey,
SIGTERM, SIGINT, killed outright and started again) the note keys repeat as the player had them.

Run inside a session bus of its own (dbus-run-session).
Usage: performance_e2e.py PROGRAM RECORDER SCORE.mid [SCREENSHOT_DIR]
"""
import json
import os
import re
import signal
import struct
import subprocess
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "online"))
import desktop_e2e  # noqa: E402
from desktop_e2e import DEV_TOKEN, Desktop, FakeDesk, program_running, recorded_notes, wait_for  # noqa: E402
from player_e2e import PanelDriver  # noqa: E402

RECORDER = SCORE = None
BUBBLE_TITLE = "演奏状态"
REPEAT_FILE = "note-key-repeat.json"


def long_note_midi():
    """One C5 held 1.5 s (three quarter notes at 120 bpm), well past the server's repeat delay."""
    track = bytes([0x00, 0x90, 72, 100, 0x8B, 0x20, 0x80, 72, 64, 0x00, 0xFF, 0x2F, 0x00])
    return b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480) + b"MTrk" + struct.pack(">I", len(track)) + track


class PerformanceTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()
        self.addCleanup(self.desktop.close)
        desk = FakeDesk()
        self.addCleanup(desk.close)
        self.desktop.set_origins(desk=desk.base)
        self.recorder = None

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=self.desktop.env, check=True)

    def press(self, key):
        """A key pressed and held long enough for the play loop, which reads the keys every 30 ms, to see it."""
        self.xdotool("keydown", key, "sleep", "0.15", "keyup", key)

    def signed_in_driver(self):
        driver = PanelDriver(self.desktop)
        self.addCleanup(driver.quit)
        driver.open("index.html")
        # A login kept by an older version is picked up and restored at start.
        driver.run(f"localStorage.setItem('desk_user_token', {json.dumps(DEV_TOKEN)})")
        driver.open("index.html")
        return driver

    def start_recorder(self):
        """The game's window: it has the focus and notes every key it gets."""
        self.recorder = subprocess.Popen([RECORDER, self.desktop.display], stdout=subprocess.PIPE, text=True)
        self.addCleanup(self.recorder.kill)
        self.assertIn("ready", json.loads(self.recorder.stdout.readline()))

    def focus_recorder(self):
        window = wait_for(lambda: self.desktop.windows_named("korrin-recorder"), what="the recorder")[0]
        self.xdotool("windowactivate", "--sync", window)

    def recorded(self):
        self.recorder.terminate()
        return [json.loads(line) for line in self.recorder.communicate(timeout=10)[0].splitlines() if line.strip()]

    def bubble_text(self, shot=None, languages="chi_sim+eng"):
        """What the bubble shows, read from the screen; None while there is no bubble. Reading
        Chinese takes seconds; a clock alone is read faster as Latin."""
        windows = self.desktop.windows_named(BUBBLE_TITLE)
        if not windows:
            return None
        found = subprocess.run(["xdotool", "getwindowgeometry", "--shell", windows[0]], env=self.desktop.env,
                               capture_output=True, text=True)
        if found.returncode != 0:
            return None
        g = dict(line.split("=", 1) for line in found.stdout.split())
        screen = self.desktop.keep_screenshot(shot) if shot else self.desktop.screenshot("bubble-screen")
        crop = os.path.join(self.desktop.root, "bubble.png")
        # The rounded corners shaved off, the rest enlarged in grey for the reader.
        subprocess.run(["convert", screen, "-crop", f"{g['WIDTH']}x{g['HEIGHT']}+{g['X']}+{g['Y']}", "+repage",
                        "-shave", "8%x12%", "-colorspace", "Gray", "-resize", "300%", crop], check=True)
        read = subprocess.run(["tesseract", crop, "-", "--psm", "7", "-l", languages], capture_output=True,
                              text=True)
        return "".join(read.stdout.split())

    def wait_bubble(self, pattern, what, shot, languages="chi_sim+eng"):
        """Waits until the bubble's text matches; the screenshot of that moment is kept as `shot`."""
        seen = []

        def shows():
            seen.append(self.bubble_text(shot, languages))
            return seen[-1] and re.search(pattern, seen[-1])
        try:
            wait_for(shows, timeout=30, what=f"the bubble to show {what}")
        except AssertionError as failure:
            raise AssertionError(f"{failure}; it showed {seen[-3:]}") from None

    def phase(self, driver):
        """Where the performance stands, as the program tells a window that asks."""
        return (driver.call("harmonica_ingame_status") or {}).get("phase")

    def test_the_bubble_names_the_play_hotkey_shows_the_time_and_closes_on_stop(self):
        driver = self.signed_in_driver()
        driver.add_local_score(SCORE, out_point=34)
        driver.open_panel("本地曲谱")
        driver.choose_play_hotkey("F5")
        self.start_recorder()
        for start, theme in (("first", "暗色"), ("second", "亮色")):
            with self.subTest(start=start):
                driver.choose_page("settings")
                driver.click_text(theme)
                driver.open_panel("本地曲谱")
                driver.click(driver.button("开始演奏"), "the start button")
                wait_for(lambda: self.phase(driver) == "waiting", what="the performance to wait for its hotkey")
                # The bubble is drawn after the statuses of the start went out, and shows where the
                # performance stands, not where the previous one ended.
                self.wait_bubble(r"^按F5开始播放$", "the play hotkey", f"bubble-waiting-{theme}")
                self.focus_recorder()
                self.press("F5")
                self.wait_bubble(r"^\d:\d\d/\d:\d\d$", "the time", f"bubble-playing-{theme}", "eng")
                self.press("F9")
                wait_for(lambda: not self.desktop.windows_named(BUBBLE_TITLE), timeout=10,
                         what="the bubble to close")
                self.assertEqual(self.phase(driver), "stopped")
        events = self.recorded()
        played, held = recorded_notes("\n".join(json.dumps(e) for e in events), "F5")
        self.assertTrue(played, "the performances played nothing")
        self.assertEqual(held, set(), "still pressed after the performances")
        self.assertEqual([e for e in events if e.get("repeat")], [], "a key repeated")

    def repeat_bits(self):
        """The server's per-key repeat setting, as `xset q` lists it (32 bytes of hex)."""
        out = subprocess.run(["xset", "q"], env=self.desktop.env, capture_output=True, text=True, check=True).stdout
        lines = out.split("auto repeating keys:")[1].split("\n")[:4]
        return "".join(line.split()[0] for line in lines)

    def note_keycodes(self):
        out = subprocess.run(["xmodmap", "-pke"], env=self.desktop.env, capture_output=True, text=True,
                             check=True).stdout
        codes = {}
        for line in out.splitlines():
            parts = line.split()
            if len(parts) > 3 and parts[3] in ("z", "x", "c", "v", "b", "n", "m", "comma"):
                codes[parts[3]] = int(parts[1])
        return codes

    def start_long_note(self, driver):
        """Starts the held note and presses the play hotkey; returns once the note is held."""
        self.assertIsNone(driver.call("start_harmonica_ingame_local", {"localId": "long"}))
        wait_for(lambda: self.phase(driver) == "waiting", what="the performance to wait")
        self.focus_recorder()
        self.press("F8")
        wait_for(lambda: self.phase(driver) == "playing", what="the performance to play")
        time.sleep(0.3)

    def test_held_keys_reach_the_game_once_and_every_ending_gives_their_repeat_back(self):
        codes = self.note_keycodes()
        self.assertEqual(len(codes), 8, codes)
        # The player has switched the repeat of "x" off; the performance must give that back too.
        subprocess.run(["xset", "-r", str(codes["x"])], env=self.desktop.env, check=True)
        before = self.repeat_bits()
        saved = os.path.join(self.desktop.data_dir, REPEAT_FILE)
        self.start_recorder()

        def program_pid():
            for pid in os.listdir("/proc"):
                try:
                    with open(f"/proc/{pid}/cmdline", "rb") as file:
                        if file.read().split(b"\0")[0] == desktop_e2e.PROGRAM.encode():
                            return int(pid)
                except (OSError, ValueError):
                    pass
            return None

        endings = [("the stop hotkey", None), ("SIGTERM", signal.SIGTERM), ("SIGINT", signal.SIGINT),
                   ("killed outright, then started again", signal.SIGKILL)]
        for ending, sent in endings:
            with self.subTest(ending=ending):
                driver = PanelDriver(self.desktop)
                try:
                    driver.open("index.html")
                    self.assertIn("duration_ms", driver.call("harmonica_save_local_midi",
                                                             {"localId": "long", "bytes": list(long_note_midi())}))
                    self.start_long_note(driver)
                    during = self.repeat_bits()
                    self.assertNotEqual(during, before, "the held note key still repeats")
                    self.assertTrue(os.path.exists(saved))
                    if sent is None:
                        self.press("F9")
                        wait_for(lambda: self.phase(driver) == "stopped", what="the stop")
                    else:
                        os.kill(program_pid(), sent)
                        wait_for(lambda: not program_running(), what="the program to end")
                finally:
                    driver.quit()
                if sent == signal.SIGKILL:
                    # Nothing could give the setting back or let go of the key; the setting waits in
                    # the data folder for the next start.
                    self.xdotool("keyup", "z")
                    self.assertEqual(self.repeat_bits(), during)
                    self.assertTrue(os.path.exists(saved))
                    driver = PanelDriver(self.desktop)
                    driver.quit()
                wait_for(lambda: self.repeat_bits() == before, timeout=10, what="the repeat setting given back")
                wait_for(lambda: not os.path.exists(saved), what="the saved setting to go")
        events = [e for e in self.recorded() if e.get("key") in ("z", "x", "c", "v", "b", "n", "m", "comma")]
        self.assertTrue(events, "the performances played nothing")
        self.assertEqual([e for e in events if e.get("repeat")], [], "a held key repeated")
        # A stopped performance releases its key; a killed one cannot, and the next start does not press.
        presses = [e for e in events if e["event"] == "key_press"]
        self.assertEqual(len(presses), len(endings))


if __name__ == "__main__":
    desktop_e2e.PROGRAM = os.path.abspath(sys.argv.pop(1))
    RECORDER = os.path.abspath(sys.argv.pop(1))
    SCORE = os.path.abspath(sys.argv.pop(1))
    desktop_e2e.take_shots_argument()
    unittest.main(verbosity=2)
