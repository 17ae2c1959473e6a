#!/usr/bin/env python3
"""The program against korrin-server: the site bridge answers from the server, and a player signs
in through the authorisation form that the system browser shows, after which the pages reach the
main site, the sign-in survives a restart through the Secret Service and no file holds the desk
token in the clear; a token older versions left in local storage moves into the Secret Service;
the log report reaches the server, redacted.

Run inside a session bus of its own (dbus-run-session), which the test gives a keyring.
Usage: online_e2e.py PROGRAM SERVER TLS_DIR CLI
"""
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "shell", "desktop"))
import desktop_e2e  # noqa: E402
from desktop_e2e import Desktop, Driver, wait_for  # noqa: E402

CLI = SERVER = TLS_DIR = None
DEV_ACCOUNT, DEV_PASSWORD = "korrin-dev", "korrin-dev-2026"

# The "system browser" of the test desktop: it fills in the authorisation form as a player would.
BROWSER = r'''#!/usr/bin/env python3
import html.parser, sys, urllib.parse, urllib.request
class Form(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(); self.action = None; self.fields = {}
    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "form": self.action = a.get("action")
        if tag == "input" and a.get("name"): self.fields[a["name"]] = a.get("value") or ""
with urllib.request.urlopen(sys.argv[1], timeout=10) as page:
    form = Form(); form.feed(page.read().decode()); url = page.geturl()
form.fields.update(account=sys.argv[2], password=sys.argv[3])
data = urllib.parse.urlencode(form.fields).encode()
urllib.request.urlopen(urllib.parse.urljoin(url, form.action), data=data, timeout=10).read()
open(sys.argv[4], "w").write(url)
'''


def http(url, body=None, token=None):
    """The answer's bytes of a GET (or a JSON POST when `body` is given) on korrin-server."""
    headers = {"Content-Type": "application/json"} if body is not None else {}
    if token:
        headers["Authorization"] = f"Bearer {token}"
    request = urllib.request.Request(url, data=None if body is None else json.dumps(body).encode(),
                                     method="GET" if body is None else "POST", headers=headers)
    with urllib.request.urlopen(request, timeout=10) as response:
        return response.read()


def post_json(url, body):
    return json.loads(http(url, body))


def get_json(url):
    return json.loads(http(url))


def midi_file(events):
    """A format-0 Standard MIDI File at 480 ticks per quarter note with one track of `events`."""
    return (b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480) + b"MTrk" + struct.pack(">I", len(events))
            + bytes(events))


class OnlineDriver(Driver):
    """The program on the test's own session bus, so it reaches the test's Secret Service."""

    def __init__(self, desktop):
        super().__init__(desktop, bus=False)

    def click(self, selector_script, what):
        """A WebDriver element click (a real gesture, which also unlocks audio) on the element that
        `selector_script` returns."""
        element = wait_for(lambda: self._call("POST", f"/session/{self.session}/execute/sync",
                                              {"script": f"return {selector_script}", "args": []}), what=what)
        key = next(iter(element))
        self._call("POST", f"/session/{self.session}/element/{element[key]}/click", {})

    def type_into(self, selector, text):
        """Types `text` into the React-controlled field `selector` once it is there."""
        script = (f"const field = document.querySelector({json.dumps(selector)}); if (!field) return false;"
                  "const proto = field instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype"
                  "  : HTMLInputElement.prototype;"
                  f"Object.getOwnPropertyDescriptor(proto, 'value').set.call(field, {json.dumps(text)});"
                  "field.dispatchEvent(new Event('input', {bubbles: true})); return true;")
        self.wait_run(script, f"the field {selector}")

    def wait_score_view(self):
        """Waits until the song panel's score view has its notes and a canvas to draw them on."""
        self.wait_run("const c = document.querySelector('[data-testid=score-view]'); return !!c && c.width > 0",
                      "the score view")


class Server:
    """korrin-server on free ports with a database of its own and the test hooks."""

    def __init__(self, root, *options):
        """`options`: further korrin-server options."""
        ports_file = os.path.join(root, "ports.json")
        self.process = subprocess.Popen(
            [SERVER, "--site-port", "0", "--desk-port", "0", "--daily-port", "0", "--pic-port", "0",
             "--dl-port", "0", "--data", os.path.join(root, "server.db"), "--seed", "--test-hooks",
             "--tls-dir", TLS_DIR, "--ports-file", ports_file, *options],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.ports = wait_for(lambda: desktop_e2e.read_json(ports_file), timeout=120, what="korrin-server")
        self.origins = {name: f"http://127.0.0.1:{port}" for name, port in self.ports.items()}
        self.origins["download"] = f"https://127.0.0.1:{self.ports['download']}"
        # The seeded latest version is newer than the program, and its prompt would cover every
        # page; a test of the update sets its own.
        self.set_latest(version="0.0.1")

    def set_latest(self, **fields):
        """Sets what the desk service answers as the latest version ("version", "changelog",
        "minVersion")."""
        post_json(self.origins["desk"] + "/__dev/latest", fields)

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=10)


class Keyring:
    """A Secret Service on the test's session bus, unlocked."""

    def __init__(self, env):
        self.process = subprocess.Popen(
            ["gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"],
            stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
        self.process.stdin.write(b"korrin-test")
        self.process.stdin.close()
        wait_for(lambda: subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
             "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets"],
            env=env, capture_output=True, text=True).stdout.strip().endswith("true"), what="the Secret Service")

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=10)


def sign_in(root, desktop, driver):
    """Opens the main page and signs in as the developer account through the test browser's form,
    the way a player does; returns the desk token."""
    driver.open("index.html")
    opened = os.path.join(root, "browser-opened")
    browser = os.path.join(root, "browser.py")
    with open(browser, "w") as file:
        file.write(BROWSER)
    applications = os.path.join(desktop.env["XDG_DATA_HOME"], "applications")
    os.makedirs(applications, exist_ok=True)
    with open(os.path.join(applications, "test-browser.desktop"), "w") as file:
        file.write("[Desktop Entry]\nType=Application\nName=Test browser\n"
                   f"Exec={sys.executable} {browser} %u {DEV_ACCOUNT} {DEV_PASSWORD} {opened}\n"
                   "MimeType=x-scheme-handler/http;x-scheme-handler/https;\n")
    os.makedirs(desktop.env["XDG_CONFIG_HOME"], exist_ok=True)
    with open(os.path.join(desktop.env["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as file:
        file.write("[Default Applications]\nx-scheme-handler/http=test-browser.desktop\n"
                   "x-scheme-handler/https=test-browser.desktop\n")
    driver.click_text("登录")
    wait_for(lambda: os.path.exists(opened), timeout=90, what="the browser to fill in the form")
    return wait_for(lambda: (lambda t: isinstance(t, str) and t)(driver.call("desk_token_get")),
                    timeout=30, what="the desk token")


def wait_signed_in_as_developer(driver):
    # The token comes from the Secret Service first, which answers slowly on a busy machine.
    wait_for(lambda: driver.run("return [...document.querySelectorAll('button')]"
                                ".some(b => b.textContent.trim() === '小工具')"),
             timeout=40, what="the developer pages")


def take_session_arguments():
    """Takes the program, korrin-server and the TLS folder off the front of the command line."""
    global SERVER, TLS_DIR
    desktop_e2e.PROGRAM, SERVER, TLS_DIR = (os.path.abspath(sys.argv.pop(1)) for _ in range(3))


def start_server(test, prefix):
    """Gives `test` a root folder and korrin-server, both gone when the test ends."""
    test.root = tempfile.mkdtemp(prefix=prefix)
    test.addCleanup(shutil.rmtree, test.root, ignore_errors=True)
    test.server = Server(test.root)
    test.addCleanup(test.server.close)


def start_desktop(test):
    """A desktop with a keyring whose programs reach `test`'s korrin-server, closed when the test ends."""
    desktop = Desktop()
    test.addCleanup(desktop.close)
    desktop.set_origins(**test.server.origins)
    test.addCleanup(Keyring(desktop.env).close)
    return desktop


def start_session(test, prefix, driver_class=OnlineDriver):
    """Gives `test` a root folder, korrin-server, a desktop with a keyring and a driver of the
    program (`driver_class`), all closed when the test ends."""
    start_server(test, prefix)
    test.desktop = start_desktop(test)
    test.driver = driver_class(test.desktop)
    test.addCleanup(test.driver.quit)


class OnlineTest(unittest.TestCase):
    def setUp(self):
        start_server(self, "korrin-online-")

    def keyring_token(self, desktop):
        found = subprocess.run(["secret-tool", "lookup", "name", "desk_user_token"], env=desktop.env,
                               capture_output=True, text=True, timeout=30)
        return found.stdout.strip()

    def assert_no_file_holds(self, desktop, token):
        for folder, _, files in os.walk(desktop.root):
            for name in files:
                path = os.path.join(folder, name)
                try:
                    with open(path, "rb") as file:
                        self.assertNotIn(token.encode(), file.read(), path)
                except OSError:
                    pass

    def test_the_bridge_answers_from_the_server(self):
        env = dict(os.environ, KORRIN_DEV_ORIGINS=json.dumps(self.server.origins),
                   XDG_DATA_HOME=os.path.join(self.root, "data"))
        def invoke(args):
            done = subprocess.run([CLI, "invoke", "site_http", json.dumps(args)], env=env, capture_output=True,
                                  text=True, timeout=60)
            self.assertEqual(done.returncode, 0, done.stderr)
            return json.loads(done.stdout)
        fair = invoke({"method": "GET", "path": "/api/home/weekly-fair", "authorization": "", "body": None})
        self.assertEqual(fair["status"], 200)
        self.assertTrue(json.loads(fair["body"])["data"]["items"])
        songs = invoke({"method": "GET", "path": "/api/harmonica/songs/paged?page=1&limit=20", "authorization": "",
                        "body": None})
        self.assertEqual(songs["status"], 401)
        self.assertEqual(json.loads(songs["body"])["error"], "invalid_token")

    def test_sign_in_through_the_browser_form(self):
        desktop = start_desktop(self)
        driver = OnlineDriver(desktop)
        try:
            token = sign_in(self.root, desktop, driver)
            self.assertRegex(token, r"^eyJ[\w-]{5,}\.[\w-]{8,}\.[\w-]{8,}$")
            stored = driver.run("return Object.keys(localStorage).map(k => localStorage.getItem(k)).join('\\n')")
            self.assertNotIn(token, stored)
            self.assertEqual(self.keyring_token(desktop), token)
            # Signed in as the developer account: its pages show.
            wait_signed_in_as_developer(driver)
            # A page reaches the main site through the bridge with the site token.
            site = driver.call_async(
                "const desk = window.__KORRIN_SETTINGS__.deskBase;"
                "const t = await window.__korrin.invoke('desk_token_get');"
                "const r = await fetch(desk + '/api/oauth/upstream-token', {headers: {Authorization: 'Bearer ' + t}});"
                "const site = (await r.json()).accessToken;"
                "return await window.__korrin.invoke('site_http', {method: 'GET', authorization: 'Bearer ' + site,"
                "  path: '/api/harmonica/songs/paged?page=1&limit=20', body: null});")
            self.assertEqual(site["status"], 200, site)
            self.assertGreater(len(json.loads(site["body"])["data"]["items"]), 0)
            # After a restart the account comes back from the Secret Service.
            driver = driver.restarted()
            wait_signed_in_as_developer(driver)
            self.assertEqual(driver.call("desk_token_get"), token)
        finally:
            driver.quit()
        wait_for(lambda: not desktop_e2e.program_running(), what="the program to end")
        self.assert_no_file_holds(desktop, token)

    def test_a_legacy_token_moves_to_the_keyring_and_the_log_report_reaches_the_server(self):
        desktop = start_desktop(self)
        token = post_json(self.server.origins["desk"] + "/__dev/token", {"account": DEV_ACCOUNT})
        token = token["data"]["token"]
        driver = OnlineDriver(desktop)
        try:
            driver.open("index.html")
            driver.run(f"localStorage.setItem('desk_user_token', {json.dumps(token)})")
            driver = driver.restarted()
            wait_signed_in_as_developer(driver)
            self.assertIsNone(driver.run("return localStorage.getItem('desk_user_token')"))
            self.assertEqual(self.keyring_token(desktop), token)

            # An error that quotes the token and a JSON member named token: both leave redacted.
            driver.run(f"console.error('report check: ' + {json.dumps(token)});"
                       "console.warn('report check', JSON.stringify({token: 'member-secret-1234'}));")
            driver.wait_run("return (localStorage.getItem('korrin.clientLogs.v1') || '').includes('report check')",
                            "the log store")
            driver.choose_page("settings")
            driver.click_text("上报日志")
            driver.wait_run("return document.body.textContent.includes('已上报')", "the report notice")
            reports = get_json(self.server.origins["desk"] + "/__dev/reports")["data"]
            self.assertEqual(len(reports), 1)
            self.assertIsNotNone(reports[0]["userId"])
            body = json.loads(reports[0]["body"])
            messages = [entry["message"] for entry in body["logs"]]
            self.assertTrue(any(m.startswith("report check") for m in messages), messages)
            self.assertNotIn(token, reports[0]["body"])
            self.assertNotIn("member-secret-1234", reports[0]["body"])
            self.assertTrue(body["appVersion"] and body["device"])
            # The sent entries left the store.
            self.assertNotIn("report check", driver.run("return localStorage.getItem('korrin.clientLogs.v1') || ''"))
        finally:
            driver.quit()
        wait_for(lambda: not desktop_e2e.program_running(), what="the program to end")
        self.assert_no_file_holds(desktop, token)

if __name__ == "__main__":
    take_session_arguments()
    CLI = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
