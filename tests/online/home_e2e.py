#!/usr/bin/env python3
"""The home page, the record query, the score upload and the wish list against korrin-server:
today's passwords with their cached pictures and both market cards, a signed-in player's record
walked through the queue and drawn, a failing name's message, a local score uploaded melody-extracted
and listed after review, and a wish submitted, supported and opened. Screenshots in light and dark.

Run inside a session bus of its own (dbus-run-session), which the test gives a keyring.
Usage: home_e2e.py PROGRAM SERVER TLS_DIR [SCREENSHOT_DIR]
"""
import json
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "shell", "desktop"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_e2e  # noqa: E402
import online_e2e  # noqa: E402
from desktop_e2e import ENTER  # noqa: E402
from online_e2e import http, midi_file  # noqa: E402


def chord_midi():
    """Chords (a tune over a bass) at 120 BPM, so melody extraction changes them."""
    events = bytearray(b"\x00\xff\x51\x03\x07\xa1\x20")
    for melody, bass in ((72, 48), (76, 43), (79, 45), (77, 41)):
        events += bytes([0, 0x90, melody, 96, 0, 0x90, bass, 80, 0x83, 0x60, 0x80, melody, 0, 0, 0x80, bass, 0])
    return midi_file(events + b"\x00\xff\x2f\x00")


class HomeTest(unittest.TestCase):
    def setUp(self):
        online_e2e.start_session(self, "korrin-home-")

    def start(self, theme, signed_in=True):
        """Opens the main page in `theme`, first signed in as the developer account the way a player is."""
        driver = self.driver
        if signed_in:
            online_e2e.sign_in(self.root, self.desktop, driver)
        else:
            driver.open("index.html")
        driver.run(f"localStorage.setItem('theme', {json.dumps(theme)})")
        driver.open("index.html")
        if signed_in:
            online_e2e.wait_signed_in_as_developer(driver)

    def shot(self, name):
        self.driver.wait_drawn()
        self.desktop.keep_screenshot(name)

    def test_home_shows_passwords_with_pictures_and_the_market_cards(self):
        driver = self.driver
        # The home page needs no login.
        for theme in ("light", "dark"):
            self.start(theme, signed_in=False)
            cards = driver.wait_run(
                "const cards = [...document.querySelectorAll('[data-map]')];"
                "const ready = cards.length === 6 && cards.every(c => c.querySelector('img')?.complete"
                "  && c.querySelector('img').naturalWidth > 0);"
                "return ready && cards.map(c => [c.dataset.map, c.querySelector('img').src, c.textContent]);",
                "six password cards with pictures")
            self.assertEqual([c[0] for c in cards], ["零号大坝", "长弓溪谷", "巴克什", "航天基地", "潮汐监狱", "AZ3"])
            # The pictures come from the program's cache folder, not the picture host.
            self.assertTrue(all(c[1].startswith("asset://") for c in cards), cards)
            rows = driver.wait_run(
                "const coins = [...document.querySelectorAll('img[alt=哈夫币]')];"
                "return coins.length >= 6 && coins.every(i => i.complete && i.naturalWidth > 0) && coins.length;",
                "both market cards filled")
            self.assertGreaterEqual(rows, 6)
            self.assertTrue(driver.run("return document.body.textContent.includes('查看兑换详情')"
                                       " && document.body.textContent.includes('查看详细排名')"))
            self.assertEqual(driver.is_dark(), theme == "dark")
            self.shot(f"home-{theme}")
        # The day's answer is kept under both date keys.
        self.assertRegex(driver.run("return localStorage.getItem('map_password_cache_date')"), r"^\d{4}$")

    def test_a_record_query_walks_the_queue_and_draws_the_record(self):
        driver = self.driver
        self.start("dark")
        driver.choose_page("achievement")
        driver.wait_run("return document.querySelector('[data-testid=points-banner]')?.textContent.includes('剩余积分')",
                        "the points banner")
        self.driver.type_into("[placeholder=\"输入玩家名（精确匹配）\"]", "Korrin战神")
        driver.click_text("查询")
        player = driver.wait_run("return document.querySelector('[data-testid=record-player]')?.textContent",
                                 "the drawn record")
        self.assertEqual(player, "Korrin战神")
        self.assertTrue(driver.run("return document.querySelector('svg[aria-label=能力雷达] polygon') !== null"))
        driver.wait_run("return [...document.querySelectorAll('[data-testid=record-view] img')]"
                        ".filter(i => i.complete && i.naturalWidth > 0).length >= 3", "the rank icon and pictures")
        self.assertIn("今日免费还剩 4 / 5 次", driver.run("return document.querySelector('[data-testid=points-banner]').textContent"))
        self.shot("record-dark")
        driver.run("document.querySelector('main').scrollTo(0, 1e6)")
        self.shot("record-dark-battles")
        self.driver.type_into("[placeholder=\"输入玩家名（精确匹配）\"]", "Demo-nmerr")
        driver.click_text("查询")
        message = driver.wait_run("return document.querySelector('[data-testid=query-error]')?.textContent",
                                  "the failing name's message")
        self.assertEqual(message, "没有找到这个玩家，本次不退回免费次数")
        driver.click_text("关闭")
        driver.wait_run("return !document.querySelector('[data-testid=query-error]')", "the idle form")

    def press(self, text, within="document", badge=False):
        """Presses the enabled button showing `text` (followed by a badge count when `badge`) inside `within`."""
        match = f"t.startsWith({json.dumps(text)})" if badge else f"t === {json.dumps(text)}"
        script = (f"const root = {within}; if (!root) return false;"
                  f"const b = [...root.querySelectorAll('button')].find(b => {{ const t = b.textContent.trim(); return {match}; }});"
                  "const enabled = !!b && !b.disabled; if (enabled) b.click(); return enabled")
        self.driver.wait_run(script, f"the button {text}")

    def notice(self, text):
        self.driver.wait_run(f"return document.body.textContent.includes({json.dumps(text)})", f"the notice {text}")

    def site_token(self):
        desk = self.driver.call("desk_token_get")
        answer = json.loads(http(self.server.origins["desk"] + "/api/oauth/upstream-token", token=desk))
        return answer["accessToken"]

    def test_upload_a_local_score_and_follow_wishes(self):
        driver = self.driver
        self.start("light")
        # A local score of chords, saved and indexed as the add dialog does.
        midi = chord_midi()
        self.assertIn("bpm", driver.call("harmonica_save_local_midi", {"localId": "chords-1", "bytes": list(midi)}))
        record = {"localId": "chords-1", "title": "Chord Tune", "authorName": "", "durationMs": 2000, "bpm": 120,
                  "fileName": "chords.mid", "createdAt": "2026-12-15T00:00:00Z", "updatedAt": "2026-12-15T00:00:00Z"}
        driver.run(f"localStorage.setItem('harmonica:local-songs', {json.dumps(json.dumps([record]))})")
        driver.choose_page("autoplay")
        self.press("本地曲谱")
        driver.wait_run("const row = document.querySelector('li[data-song-id=\"local:chords-1\"]');"
                        "const b = row && [...row.querySelectorAll('button')].find(b => b.textContent.trim() === '查看');"
                        "b && b.click(); return !!b", "the local score's row")
        self.press("上传曲谱", "document.querySelector('aside')")
        line = driver.wait_run("const l = document.querySelector('[data-testid=upload-file-line]')?.textContent;"
                               "return l && !l.includes('正在读取') && l", "the file line")
        self.assertEqual(line, "chords.mid · 0:02 · BPM 120")
        # The cursor starts in the name; the tags are typed into their own field, Enter adding them.
        self.assertEqual(driver.run("return document.activeElement.value"), "Chord Tune")
        driver.click("document.querySelector('dialog[open] input[aria-label=标签]')", "the tag field")
        driver.keys(*"和弦,练习", ENTER)
        driver.wait_run("return document.querySelectorAll('dialog[open] [aria-label^=删除标签]').length === 2", "the tags")
        self.shot("upload-light")
        self.press("上传", "document.querySelector('dialog[open]')")
        self.notice("上传成功")

        # The site holds the melody-extracted file, pending review, under the player's own songs.
        site = self.site_token()
        mine = json.loads(http(self.server.origins["site"] + "/api/harmonica/mine?page=1&limit=20", token=site))
        song = next(s for s in mine["data"]["items"] if s["title"] == "Chord Tune")
        self.assertEqual((song["reviewStatus"], song["tags"]), ("pending", ["和弦", "练习"]))
        stored = http(self.server.origins["site"] + f"/api/harmonica/{song['songId']}/midi", token=site)
        extracted = driver.call("harmonica_export_processed_midi", {"localId": "chords-1", "melodyExtract": True})
        self.assertEqual(list(stored), extracted)
        self.assertNotEqual(stored, midi)
        self.press("线上曲谱")
        driver.wait_run(f"return document.querySelector('li[data-song-id={json.dumps(song['songId'])}]')"
                        "?.textContent.includes('待审核')", "the pending upload under the player's songs")
        http(self.server.origins["site"] + "/__dev/review", {"songId": song["songId"]})
        listed = json.loads(http(self.server.origins["site"] + "/api/harmonica/songs/paged?page=1&limit=20&q=Chord",
                                 token=site))
        self.assertEqual([s["songId"] for s in listed["data"]["items"]], [song["songId"]])

        # Wishes: one submitted, another supported once, a completed one opened in the panel.
        driver.choose_page("settings")
        self.press("暗色")
        driver.choose_page("autoplay")
        self.press("心愿单", badge=True)
        driver.wait_run("return document.querySelectorAll('[data-wish]').length > 0", "the open wishes")
        # The title is typed where the cursor starts, the author after a click on its field, and
        # Enter submits.
        self.press("提交心愿")
        driver.wait_run("return !!document.querySelector('dialog[open]')", "the wish dialog")
        driver.keys(*"稻香")
        driver.click("document.querySelector('dialog[open] input[placeholder^=选填]')", "the author field")
        driver.keys(*"周杰伦", ENTER)
        self.notice("已提交")
        plussed = driver.wait_run(
            "const row = [...document.querySelectorAll('[data-wish]')].find(r => [...r.querySelectorAll('button')]"
            "  .some(b => b.textContent.trim() === '+1'));"
            "if (!row) return false; [...row.querySelectorAll('button')].find(b => b.textContent.trim() === '+1').click();"
            "return row.dataset.wish", "a wish to support")
        self.notice("已 +1")
        driver.wait_run(f"return document.querySelector('[data-wish={json.dumps(plussed)}]').textContent.includes('已+1')",
                        "the supported wish")
        self.press("我的心愿", badge=True)
        driver.wait_run("return [...document.querySelectorAll('[data-wish]')].some(r => r.textContent.includes('稻香')"
                        " && r.textContent.includes('待审核'))", "the submitted wish among the player's own")
        self.shot("wishes-dark")
        self.press("已完成心愿")
        title = driver.wait_run(
            "const row = [...document.querySelectorAll('[data-wish]')].find(r => [...r.querySelectorAll('button')]"
            "  .some(b => b.textContent.trim() === '查看'));"
            "if (!row) return false; [...row.querySelectorAll('button')].find(b => b.textContent.trim() === '查看').click();"
            "return row.querySelector('.font-semibold').textContent", "a completed wish")
        driver.wait_run(f"return document.querySelector('aside')?.getAttribute('aria-label') === {json.dumps(title)}",
                        "the wished song in the side panel")
        self.shot("wish-song-dark")


if __name__ == "__main__":
    online_e2e.take_session_arguments()
    desktop_e2e.take_shots_argument()
    unittest.main(verbosity=2)
