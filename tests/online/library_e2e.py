#!/usr/bin/env python3
"""The score library of the autoplay page against korrin-server: a signed-in player lists and
searches the seeded songs, opens one in the side panel, comments on it (a script payload shows as
text), and adds a local MIDI file through the file input and deletes it again.

Run inside a session bus of its own (dbus-run-session), which the test gives a keyring.
Usage: library_e2e.py PROGRAM SERVER TLS_DIR
"""
import json
import os
import shutil
import struct
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "shell", "desktop"))
import desktop_e2e  # noqa: E402
import online_e2e  # noqa: E402
from desktop_e2e import wait_for  # noqa: E402
from online_e2e import sign_in, start_session  # noqa: E402

PAYLOAD = '<img src=x onerror="window.__injected=1"><script>window.__injected=1</script>'


def small_midi():
    """A format-0 file with four quarter notes at 120 BPM."""
    events = b"\x00\xff\x51\x03\x07\xa1\x20"
    for key in (60, 62, 64, 65):
        events += bytes([0x00, 0x90, key, 0x60]) + bytes([0x83, 0x60, 0x80, key, 0x00])
    events += b"\x00\xff\x2f\x00"
    return b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480) + b"MTrk" + struct.pack(">I", len(events)) + events


def set_text(selector):
    """A script that types arguments[0] into a React-controlled field."""
    return (f"const field = document.querySelector({json.dumps(selector)}); if (!field) return false;"
            "const proto = field instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;"
            "Object.getOwnPropertyDescriptor(proto, 'value').set.call(field, TEXT);"
            "field.dispatchEvent(new Event('input', {bubbles: true})); return true;")


class LibraryTest(unittest.TestCase):
    def setUp(self):
        start_session(self, "korrin-library-")

    def type_into(self, selector, text):
        script = set_text(selector).replace("TEXT", json.dumps(text))
        self.driver.wait_run(script, f"the field {selector}")

    def titles(self):
        return self.driver.run("return [...document.querySelectorAll('li[data-song-id] span[data-song-title]')].map(s => s.title)")

    def click_in_row(self, title, label):
        script = ("const row = [...document.querySelectorAll('li[data-song-id]')]"
                  f".find(r => r.querySelector('span[data-song-title]')?.title === {json.dumps(title)}); if (!row) return false;"
                  f"const b = [...row.querySelectorAll('button')].find(b => b.textContent.trim() === {json.dumps(label)}"
                  f" || b.title === {json.dumps(label)}); b && b.click(); return !!b")
        self.driver.wait_run(script, f"{label} of {title}")

    def screenshot(self, name):
        # The page has drawn what the test just saw once two animation frames have passed.
        self.driver.call_async("await new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)));"
                               "return true;")
        path = self.desktop.screenshot(name)
        keep = os.environ.get("KORRIN_SCREENSHOTS")
        if keep:
            os.makedirs(keep, exist_ok=True)
            shutil.copy(path, keep)

    def test_find_open_comment_add_and_delete(self):
        driver = self.driver
        sign_in(self.root, self.desktop, driver)
        driver.choose_page("settings")
        driver.click_text("亮色")
        driver.choose_page("autoplay")
        seeded = wait_for(lambda: self.titles(), timeout=30, what="the seeded songs")
        self.assertGreaterEqual(len(seeded), 5)

        # Search: the list shows what matches, and opening a song shows its panel.
        wanted = seeded[3]
        self.type_into("input[type=search]", wanted)
        driver.run("document.querySelector('input[type=search]').dispatchEvent("
                   "new KeyboardEvent('keydown', {key: 'Enter', bubbles: true}))")
        wait_for(lambda: self.titles() and all(wanted in title for title in self.titles()), what="the search result")
        self.click_in_row(wanted, "查看")
        driver.wait_run(f"return document.querySelector('aside')?.getAttribute('aria-label') === {json.dumps(wanted)}",
                        "the side panel")
        self.screenshot("library-light")

        # A comment that looks like markup is shown as the text it is.
        self.click_in_row(wanted, "评论")
        driver.wait_run("return !!document.querySelector('dialog[open] textarea')", "the comments dialog")
        self.type_into("dialog[open] textarea", PAYLOAD)
        driver.click_text("发送")
        driver.wait_run("return [...document.querySelectorAll('dialog[open] [data-comment-id] p')]"
                        f".some(p => p.textContent === {json.dumps(PAYLOAD)})", "the comment as text")
        self.assertIsNone(driver.run("return window.__injected ?? null"))
        self.assertFalse(driver.run("return !!document.querySelector('dialog[open] [data-comment-id] img[src=x]')"))
        self.screenshot("comments-light")
        driver.run("document.querySelector('dialog[open]').dispatchEvent(new Event('cancel'))")

        # A local MIDI file is added through the file input, listed, and deleted again.
        driver.choose_page("settings")
        driver.click_text("暗色")
        driver.choose_page("autoplay")
        driver.click_text("本地曲谱")
        driver.wait_run("return document.body.textContent.includes('还没有本地曲谱，点击右上角添加')", "the empty local list")
        driver.click_text("添加")
        midi = list(small_midi())
        driver.wait_run("const input = document.querySelector('dialog[open] input[type=file]'); if (!input) return false;"
                        "const data = new DataTransfer();"
                        f"data.items.add(new File([new Uint8Array({json.dumps(midi)})], 'Scale Test.mid', {{type: 'audio/midi'}}));"
                        "input.files = data.files; input.dispatchEvent(new Event('change', {bubbles: true})); return true",
                        "the file input")
        driver.wait_run("return document.querySelector('dialog[open]')?.textContent.includes('BPM 120')", "the analysis")
        self.assertEqual(driver.run("return document.querySelector('dialog[open] input[type=text]').value"), "Scale Test")
        self.screenshot("add-local-dark")
        driver.run("[...document.querySelectorAll('dialog[open] button')].find(b => b.textContent.trim() === '添加').click()")
        wait_for(lambda: self.titles() == ["Scale Test"], what="the local score in the list")
        self.click_in_row("Scale Test", "查看")
        driver.wait_run("return !!document.querySelector('aside')", "the local score's panel")
        self.screenshot("library-dark")
        self.click_in_row("Scale Test", "删除")
        driver.wait_run("const b = [...document.querySelectorAll('dialog[open] button')].find(b => b.textContent.trim() === '删除');"
                        "b && b.click(); return !!b", "the delete confirmation")
        wait_for(lambda: self.titles() == [], what="the local score to go")
        self.assertFalse(driver.run("return !!document.querySelector('aside')"))
        local = os.path.join(self.desktop.data_dir, "harmonica", "local")
        self.assertEqual([name for name in os.listdir(local) if name.endswith(".mid")] if os.path.isdir(local) else [], [])


if __name__ == "__main__":
    desktop_e2e.PROGRAM = os.path.abspath(sys.argv.pop(1))
    online_e2e.SERVER = os.path.abspath(sys.argv.pop(1))
    online_e2e.TLS_DIR = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
