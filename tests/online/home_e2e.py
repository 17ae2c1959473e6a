#!/usr/bin/env python3
"""The home page, the record query and the community features of the program against korrin-server:
today's passwords with their cached pictures and both market cards, a signed-in player's record
walked through the queue and drawn, and a failing name's message. Screenshots in light and dark.

Run inside a session bus of its own (dbus-run-session), which the test gives a keyring.
Usage: home_e2e.py PROGRAM CLI SERVER TLS_DIR [SCREENSHOT_DIR]
"""
import json
import os
import shutil
import sys
import tempfile
import unittest
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "shell", "desktop"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_e2e  # noqa: E402
import online_e2e  # noqa: E402
from desktop_e2e import Desktop, wait_for  # noqa: E402

SHOTS = None


def post_json(url, body):
    request = urllib.request.Request(url, data=json.dumps(body).encode(), method="POST",
                                     headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=10) as response:
        return json.loads(response.read())


class HomeTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="korrin-home-")
        self.addCleanup(shutil.rmtree, self.root, ignore_errors=True)
        self.server = online_e2e.Server(self.root)
        self.addCleanup(self.server.close)
        self.desktop = Desktop()
        self.addCleanup(self.desktop.close)
        self.desktop.env["KORRIN_DEV_ORIGINS"] = json.dumps(self.server.origins)
        keyring = online_e2e.Keyring(self.desktop.env)
        self.addCleanup(keyring.close)
        self.driver = online_e2e.OnlineDriver(self.desktop)
        self.addCleanup(self.driver.quit)

    def sign_in(self, theme):
        """Starts the page signed in as the developer account, with a desk token from the server."""
        driver = self.driver
        driver.open("index.html")
        token = post_json(self.server.origins["desk"] + "/__dev/token", {"account": online_e2e.DEV_ACCOUNT})["data"]["token"]
        self.assertIsNone(driver.call("desk_token_set", {"token": token}))
        driver.run(f"localStorage.setItem('theme', {json.dumps(theme)})")
        driver.open("index.html")
        driver.wait_run("return [...document.querySelectorAll('button')].some(b => b.textContent.trim() === '小工具')",
                        "the signed-in frame")

    def shot(self, name):
        path = self.desktop.screenshot(name)
        if SHOTS:
            os.makedirs(SHOTS, exist_ok=True)
            shutil.copy(path, os.path.join(SHOTS, f"{name}.png"))

    def type_into(self, placeholder, text):
        """Types into the input with this placeholder as a player would (React sees the change)."""
        self.driver.run(
            f"const i = document.querySelector('[placeholder={json.dumps(placeholder)}]');"
            "const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;"
            f"set.call(i, {json.dumps(text)}); i.dispatchEvent(new Event('input', {{bubbles: true}}));")

    def test_home_shows_passwords_with_pictures_and_the_market_cards(self):
        driver = self.driver
        for theme in ("light", "dark"):
            self.sign_in(theme)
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
                "return coins.length >= 2 && coins.every(i => i.complete && i.naturalWidth > 0) && coins.length;",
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
        self.sign_in("dark")
        driver.choose_page("achievement")
        driver.wait_run("return document.querySelector('[data-testid=points-banner]')?.textContent.includes('剩余积分')",
                        "the points banner")
        self.type_into("输入玩家名（精确匹配）", "Korrin战神")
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
        self.type_into("输入玩家名（精确匹配）", "Demo-nmerr")
        driver.click_text("查询")
        message = driver.wait_run("return document.querySelector('[data-testid=query-error]')?.textContent",
                                  "the failing name's message")
        self.assertEqual(message, "没有找到这个玩家，本次不退回免费次数")
        driver.click_text("关闭")
        driver.wait_run("return !document.querySelector('[data-testid=query-error]')", "the idle form")


if __name__ == "__main__":
    desktop_e2e.PROGRAM = os.path.abspath(sys.argv.pop(1))
    online_e2e.CLI = os.path.abspath(sys.argv.pop(1))
    online_e2e.SERVER = os.path.abspath(sys.argv.pop(1))
    online_e2e.TLS_DIR = os.path.abspath(sys.argv.pop(1))
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        SHOTS = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
