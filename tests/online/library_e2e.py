#!/usr/bin/env python3
"""The score library of the autoplay page against korrin-server: a signed-in player lists and
searches the seeded songs, opens one in the side panel, comments on it (a script payload shows as
text), and adds a local MIDI file through the file input and deletes it again.

Run inside a session bus of its own (dbus-run-session), which the test gives a keyring.
Usage: library_e2e.py PROGRAM SERVER TLS_DIR
"""
import json
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "shell", "desktop"))
import desktop_e2e  # noqa: E402
import online_e2e  # noqa: E402
from desktop_e2e import ENTER, ESCAPE, wait_for  # noqa: E402
from online_e2e import midi_file, sign_in, start_session  # noqa: E402

PAYLOAD = '<img src=x onerror="window.__injected=1"><script>window.__injected=1</script>'


def small_midi():
    """Four quarter notes at 120 BPM."""
    events = b"\x00\xff\x51\x03\x07\xa1\x20"
    for key in (60, 62, 64, 65):
        events += bytes([0x00, 0x90, key, 0x60]) + bytes([0x83, 0x60, 0x80, key, 0x00])
    return midi_file(events + b"\x00\xff\x2f\x00")


class LibraryTest(unittest.TestCase):
    def setUp(self):
        start_session(self, "korrin-library-")

    def titles(self):
        return self.driver.run("return [...document.querySelectorAll('li[data-song-id] span[data-song-title]')].map(s => s.title)")

    def click_in_row(self, title, label):
        script = ("const row = [...document.querySelectorAll('li[data-song-id]')]"
                  f".find(r => r.querySelector('span[data-song-title]')?.title === {json.dumps(title)}); if (!row) return false;"
                  f"const b = [...row.querySelectorAll('button')].find(b => b.textContent.trim() === {json.dumps(label)}"
                  f" || b.title === {json.dumps(label)}); b && b.click(); return !!b")
        self.driver.wait_run(script, f"{label} of {title}")

    def screenshot(self, name):
        self.driver.wait_drawn()
        self.desktop.keep_screenshot(name)

    def test_find_open_comment_add_and_delete(self):
        driver = self.driver
        sign_in(self.root, self.desktop, driver)
        driver.choose_page("settings")
        driver.click_text("亮色")
        driver.choose_page("autoplay")
        seeded = wait_for(lambda: self.titles(), timeout=30, what="the seeded songs")
        self.assertEqual(len(seeded), 20)
        # The next page comes when the end of the list scrolls into view.
        driver.run("document.querySelector('main').scrollTo(0, 1e6)")
        wait_for(lambda: len(self.titles()) > 20, what="the second page")

        # The filter menu opens below its button; a sort choice names the button and reloads the list.
        driver.run("document.querySelector('main').scrollTo(0, 0)")
        driver.click_text("筛选")
        driver.wait_run("return !!document.querySelector('[popover]:popover-open')", "the filter menu")
        self.screenshot("filter-menu-light")
        driver.click_text("按时间")
        driver.wait_run("return [...document.querySelectorAll('button')].some(b => b.textContent.trim() === '按时间'"
                        " && b.hasAttribute('popovertarget'))", "the sort on the menu button")
        wait_for(lambda: len(self.titles()) == 20, what="page 1 by time")

        # A like shows at once with its count.
        first = self.titles()[0]
        count = "[...r.querySelectorAll('button')].find(b => b.title === '点赞')"
        row = ("const r = [...document.querySelectorAll('li[data-song-id]')]"
               f".find(r => r.querySelector('span[data-song-title]').title === {json.dumps(first)});")
        before = driver.run(f"{row} const b = {count}; return [b.getAttribute('aria-pressed'), b.lastElementChild.textContent]")
        self.click_in_row(first, "点赞")
        after = wait_for(lambda: (lambda v: v[0] != before[0] and v)(
            driver.run(f"{row} const b = {count}; return [b.getAttribute('aria-pressed'), b.lastElementChild.textContent]")), what="the like")
        self.assertEqual(int(after[1]) - int(before[1]), 1 if after[0] == "true" else -1)

        # Search: the list shows what matches, and opening a song shows its panel.
        wanted = seeded[3]
        self.driver.type_into("input[type=search]", wanted)
        driver.run("document.querySelector('input[type=search]').dispatchEvent("
                   "new KeyboardEvent('keydown', {key: 'Enter', bubbles: true}))")
        wait_for(lambda: self.titles() and all(wanted in title for title in self.titles()), what="the search result")
        self.click_in_row(wanted, "查看")
        driver.wait_run(f"return document.querySelector('aside')?.getAttribute('aria-label') === {json.dumps(wanted)}",
                        "the side panel")
        driver.wait_score_view()
        self.screenshot("library-light")

        # A comment that looks like markup, typed where the cursor starts and sent with Ctrl+Enter,
        # is shown as the text it is.
        self.click_in_row(wanted, "评论")
        driver.wait_run("return !!document.querySelector('dialog[open] textarea')", "the comments dialog")
        driver.keys(*PAYLOAD)
        driver.keys(ENTER, control=True)
        driver.wait_run("return [...document.querySelectorAll('dialog[open] [data-comment-id] p')]"
                        f".some(p => p.textContent === {json.dumps(PAYLOAD)})", "the comment as text")
        self.assertIsNone(driver.run("return window.__injected ?? null"))
        self.assertFalse(driver.run("return !!document.querySelector('dialog[open] [data-comment-id] img[src=x]')"))
        self.screenshot("comments-light")
        driver.keys(ESCAPE)
        driver.wait_run("return !document.querySelector('dialog[open]')", "Escape to close the comments")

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
        driver.wait_score_view()
        self.screenshot("library-dark")
        self.click_in_row("Scale Test", "删除")
        driver.wait_run("const b = [...document.querySelectorAll('dialog[open] button')].find(b => b.textContent.trim() === '删除');"
                        "b && b.click(); return !!b", "the delete confirmation")
        wait_for(lambda: self.titles() == [], what="the local score to go")
        self.assertFalse(driver.run("return !!document.querySelector('aside')"))

        # My uploads show their review state; only a visible one can be opened.
        driver.click_text("线上曲谱")
        wait_for(lambda: len(self.titles()) >= 4, what="my uploads")
        labels = driver.run("return [...document.querySelectorAll('li[data-song-id]')].map(r => "
                            "[...r.querySelectorAll('span')].map(s => s.textContent).join('|') + '#' + "
                            "[...r.querySelectorAll('button')].some(b => b.textContent.trim() === '查看'))")
        for label in ("待审核", "审核中", "未通过", "已下架"):
            self.assertTrue(any(label in row and row.endswith("#false") for row in labels), (label, labels))
        self.screenshot("my-uploads-dark")

        local = os.path.join(self.desktop.data_dir, "harmonica", "local")
        self.assertEqual([name for name in os.listdir(local) if name.endswith(".mid")] if os.path.isdir(local) else [], [])

        # "制作曲谱" opens the score editor's window.
        driver.click_text("制作曲谱")
        wait_for(lambda: self.desktop.windows_named("制作曲谱"), what="the score editor")


if __name__ == "__main__":
    online_e2e.take_session_arguments()
    desktop_e2e.take_shots_argument()
    unittest.main(verbosity=2)
