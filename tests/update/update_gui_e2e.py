#!/usr/bin/env python3
"""The whole self-update as a player sees it: an installed program learns from korrin-server that
a newer version exists, shows "发现新版本", downloads the installer with progress when "立即重启"
is pressed, and quits; upgrader installs the new version with our installer and starts it, and the
installation then reports the new version.

Usage: update_gui_e2e.py PROGRAM SERVER TLS_DIR BUILD_DIR MAKE_TEST_RELEASE
"""
import json
import os
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "shell", "desktop"))
sys.path.insert(0, os.path.join(HERE, "..", "online"))
import desktop_e2e  # noqa: E402
import online_e2e  # noqa: E402
from desktop_e2e import Desktop, Driver, wait_for  # noqa: E402

BUILD_DIR = MAKE_TEST_RELEASE = None
OLD, NEW = "0.3.5", "0.4.0"


def release(version, out):
    made = subprocess.run([MAKE_TEST_RELEASE, BUILD_DIR, version, out], capture_output=True, text=True,
                          check=True)
    return json.loads(made.stdout)["latest"]


def processes_running(executable):
    """The ids of the processes whose executable is `executable`."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            if os.readlink(f"/proc/{pid}/exe") == executable:
                found.append(int(pid))
        except OSError:
            pass
    return found


class UpdateThroughTheWindow(unittest.TestCase):
    def test_a_newer_version_is_offered_downloaded_installed_and_started(self):
        desktop = Desktop()
        self.addCleanup(desktop.close)
        root = tempfile.mkdtemp(prefix="korrin-update-", dir=desktop.root)

        # An installation of the running version, made by our installer as a player's would be.
        folder = os.path.join(root, "apps", "Korrin tool")
        installed = release(OLD, os.path.join(root, "old"))
        subprocess.run([installed["file"], "/S", "/UPDATE", f"/D={folder}"], env=desktop.env, check=True)
        program = os.path.join(folder, "korrin-tool-app")

        latest = release(NEW, os.path.join(root, "new"))
        server = online_e2e.Server(root, "--installer", latest["file"])
        self.addCleanup(server.close)
        server.set_latest(version=NEW, changelog="更快\n更稳")
        desktop.set_origins(**server.origins)

        desktop_e2e.PROGRAM = program
        driver = Driver(desktop)
        self.addCleanup(driver.quit)
        driver.open("index.html")
        driver.wait_run("return document.querySelector('dialog[open]')?.innerText.includes('发现新版本')",
                        "the update prompt")
        text = driver.run("return document.querySelector('dialog[open]').innerText")
        self.assertIn(f"本机版本 {OLD}，可更新到 {NEW}。点击重启后立即体验新版本。", text)
        self.assertIn(f"最新版本 {NEW}", text)
        self.assertIn("更快\n更稳", text)
        desktop.screenshot("update-prompt")
        [old_process] = wait_for(lambda: processes_running(program), what="the installed program")

        driver.run("window.progress = []; window.__korrin.listen('app-update-progress', e => progress.push(e.payload))")
        driver.click_text("立即重启")
        # The program quits right after its last event; what the page held last is what it saw.
        progress = self.progress_until_the_page_goes(driver, old_process)
        self.assertTrue(progress, "no progress event")
        self.assertEqual(progress[0], {"received": 0, "total": latest["size"], "fraction": 0})
        for earlier, later in zip(progress, progress[1:]):
            self.assertLessEqual(earlier["received"], later["received"])
        self.assertTrue(all(event["total"] == latest["size"] for event in progress))

        wait_for(lambda: processes_running(program), timeout=30, what="the new program")
        for pid in processes_running(program):
            self.addCleanup(lambda pid=pid: os.path.exists(f"/proc/{pid}") and os.kill(pid, 15))
        with open(os.path.join(folder, "version")) as record:
            self.assertEqual(record.read().strip(), NEW)
        asked = subprocess.run([program, "--version"], env=desktop.env, capture_output=True, text=True, timeout=10)
        self.assertEqual(asked.stdout.strip(), NEW)
        updates = os.path.join(desktop.root, "cache", "korrin-tool", "updates")
        self.assertFalse([name for name in os.listdir(updates) if name.endswith("-setup.exe")],
                         "the installer is removed after the installation")
        windows = wait_for(lambda: desktop.windows_named("Korrin工具"), timeout=20, what="the new program's window")
        wait_for(lambda: desktop.is_viewable(windows[0]) and desktop.screenshot_colours() > 16, timeout=20,
                 what="the new program's window drawn")
        desktop.screenshot("updated")

    @staticmethod
    def progress_until_the_page_goes(driver, pid):
        """The progress events the page last held before the program `pid` ended."""
        seen = []
        deadline = time.monotonic() + 40
        while os.path.exists(f"/proc/{pid}") and time.monotonic() < deadline:
            try:
                seen = driver.run("return window.progress") or seen
            except OSError:
                break
        wait_for(lambda: not os.path.exists(f"/proc/{pid}"), timeout=20, what="the old program to quit")
        return seen


if __name__ == "__main__":
    (desktop_e2e.PROGRAM, online_e2e.SERVER, online_e2e.TLS_DIR, BUILD_DIR, MAKE_TEST_RELEASE) = sys.argv[1:6]
    unittest.main(argv=sys.argv[:1])
