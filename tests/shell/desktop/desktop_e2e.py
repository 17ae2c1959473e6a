#!/usr/bin/env python3
"""The desktop program end to end under Xvfb: pages call commands through WebKitWebDriver, events
reach every window, a second start hands over (and another account cannot stop a start), the main
window's place survives a restart, and closing the main window takes every other window with it
and leaves no key pressed.

Usage: desktop_e2e.py PROGRAM RECORDER SCORE.mid
"""
import http.server
import json
import os
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.error
import urllib.request

PROGRAM = None
RECORDER = None
SCORE = None
# Where the screenshots worth a look are kept: the folder named on the command line (see
# take_shots_argument), else $KORRIN_SCREENSHOTS, else nowhere.
SHOTS = os.environ.get("KORRIN_SCREENSHOTS")
# WebDriver's codes of keys that type no character.
CONTROL, SHIFT, ENTER, ESCAPE = "\ue009", "\ue008", "\ue007", "\ue00c"
# Listens as another account; see the file.
OTHER_ACCOUNT_LISTENER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                                      "other_account_listener.py")

# A 1 x 1 PNG.
TINY_PNG = bytes.fromhex(
    "89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c489"
    "0000000d49444154789c63f8cfc0f01f00050001ff89993d1d0000000049454e44ae426082")


def start_xvfb():
    """An X server on a display number it picks itself, once it accepts connections."""
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    number = b""
    while select.select([read_fd], [], [], 20)[0]:
        c = os.read(read_fd, 1)
        if not c or c == b"\n":
            break
        number += c
    os.close(read_fd)
    if not number:
        xvfb.kill()
        raise AssertionError("Xvfb did not start")
    return xvfb, ":" + number.decode()
    raise RuntimeError("no free X display")


DEV_TOKEN = "e2e-developer-token"
DEVELOPER = {"nickname": "开发者", "ssid": "10000001", "avatar": ""}


class FakeDesk(http.server.ThreadingHTTPServer):
    """Just enough of the desk service for a stored login to be restored (the developer account
    behind one token) and for a login to start and be polled, with the service's CORS answers."""

    class Handler(http.server.BaseHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def _answer(self, status, body=None):
            self.send_response(status)
            self.send_header("Access-Control-Allow-Origin", "*")
            self.send_header("Access-Control-Expose-Headers", "X-Desk-Token")
            if body is None:
                self.send_header("Access-Control-Allow-Headers", "authorization, content-type")
                self.send_header("Access-Control-Allow-Methods", "GET, POST, DELETE")
                self.end_headers()
                return
            data = json.dumps(body).encode()
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)

        def do_OPTIONS(self):
            self._answer(204)

        def do_GET(self):
            if self.path.startswith("/api/oauth/status"):
                self.server.polls += 1
                return self._answer(200, {"status": "pending"})
            if self.headers.get("Authorization") != f"Bearer {DEV_TOKEN}":
                return self._answer(401, {"success": False, "error": "invalid_token", "message": "登录已失效"})
            if self.path == "/api/oauth/me":
                return self._answer(200, {"success": True, "user": DEVELOPER})
            self._answer(404, {"success": False, "message": "not here"})

        def do_POST(self):
            if self.path == "/api/oauth/start":
                return self._answer(200, {"success": True, "authorizeUrl": f"{self.server.base}/authorize?state=s1",
                                          "shortUrl": f"{self.server.base}/s/1", "state": "s1"})
            self._answer(200, {"success": True})

    def __init__(self):
        self.polls = 0
        super().__init__(("127.0.0.1", 0), FakeDesk.Handler)
        threading.Thread(target=self.serve_forever, daemon=True).start()

    @property
    def base(self):
        return f"http://127.0.0.1:{self.server_address[1]}"

    def close(self):
        self.shutdown()
        self.server_close()


def take_shots_argument():
    """Takes the screenshot folder off the command line when one comes before unittest's options."""
    global SHOTS
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        SHOTS = os.path.abspath(sys.argv.pop(1))


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def read_json(path):
    try:
        with open(path, encoding="utf-8") as file:
            return json.load(file)
    except (OSError, ValueError):
        return None


def wait_for(condition, timeout=20.0, what="condition"):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.1)
    raise AssertionError(f"timed out waiting for {what}")


class Desktop:
    """An X server, a session bus and a home of our own; everything ends with the desktop."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="korrin-desktop-")
        self.xvfb, self.display = start_xvfb()
        self.env = dict(os.environ)
        runtime = os.path.join(self.root, "run")
        os.makedirs(runtime, mode=0o700)
        self.env.update(DISPLAY=self.display, HOME=os.path.join(self.root, "home"),
                        XDG_DATA_HOME=os.path.join(self.root, "data"),
                        XDG_CONFIG_HOME=os.path.join(self.root, "config"),
                        XDG_CACHE_HOME=os.path.join(self.root, "cache"), XDG_RUNTIME_DIR=runtime,
                        NO_AT_BRIDGE="1")
        # Every online service on a closed port until a test gives one: a server that happens to run on the
        # default ports must not change what the program shows.
        self.set_origins(**{name: "http://127.0.0.1:9" for name in ("site", "desk", "daily", "pic", "download")})
        self.data_dir = os.path.join(self.root, "data", "net.korrin.korrin-tool-app")
        # A window manager, as on a desktop: it decides focus, stacking and minimising. It is
        # started again should it give up at once.
        self.window_manager = None
        try:
            wait_for(self._window_manager_running, timeout=40, what="openbox")
        except BaseException:
            self.close()
            raise

    def _window_manager_running(self):
        if self.window_manager is None or self.window_manager.poll() is not None:
            self.window_manager = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return self._managed()

    def _managed(self):
        found = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                               capture_output=True, text=True)
        return "window id" in found.stdout

    def active_window(self):
        found = subprocess.run(["xdotool", "getactivewindow"], env=self.env, capture_output=True, text=True)
        return found.stdout.strip()

    def is_viewable(self, window):
        found = subprocess.run(["xwininfo", "-id", window], env=self.env, capture_output=True, text=True)
        return "IsViewable" in found.stdout

    def start(self, *args, bus=True, program=None, network_of=None):
        """network_of: the process whose network namespace the program joins."""
        command = [program or PROGRAM, *args]
        if bus:
            command = ["dbus-run-session", "--", *command]
        if network_of:
            command = ["nsenter", f"--net=/proc/{network_of}/ns/net", "--", *command]
        return subprocess.Popen(command, env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                start_new_session=True)

    def windows_named(self, name):
        found = subprocess.run(["xdotool", "search", "--name", f"^{name}$"], env=self.env,
                               capture_output=True, text=True)
        return found.stdout.split()

    def geometry(self, window):
        """The window's place, or None while the window is not (or no longer) there."""
        found = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], env=self.env,
                               capture_output=True, text=True)
        if found.returncode != 0:
            return None
        values = dict(line.split("=", 1) for line in found.stdout.split())
        return int(values["X"]), int(values["Y"])

    def screenshot(self, name="screen"):
        path = os.path.join(self.root, f"{name}.png")
        subprocess.run(["import", "-window", "root", path], env=self.env, check=True)
        return path

    def keep_screenshot(self, name):
        """A screenshot, also copied into the SHOTS folder when there is one."""
        path = self.screenshot(name)
        if SHOTS:
            os.makedirs(SHOTS, exist_ok=True)
            shutil.copy(path, os.path.join(SHOTS, f"{name}.png"))
        return path

    def screenshot_colours(self):
        out = subprocess.run(["identify", "-format", "%k", self.screenshot()], capture_output=True, text=True,
                             check=True).stdout
        return int(out.strip())

    def set_origins(self, **origins):
        """Points the programs started from now on at these services (site, desk, daily, pic, download)."""
        current = json.loads(self.env.get("KORRIN_DEV_ORIGINS", "{}"))
        self.env["KORRIN_DEV_ORIGINS"] = json.dumps({**current, **origins})

    def brightness(self, path, region):
        """The mean brightness (0 to 1) of a WxH+X+Y region of a screenshot."""
        out = subprocess.run(["convert", path, "-crop", region, "+repage", "-colorspace", "Gray", "-format",
                              "%[fx:mean] %k", "info:"], capture_output=True, text=True, check=True).stdout
        mean, colours = out.split()
        return float(mean), int(colours)

    def close(self):
        if self.window_manager:
            self.window_manager.terminate()
            self.window_manager.wait()
        self.xvfb.terminate()
        self.xvfb.wait()
        shutil.rmtree(self.root, ignore_errors=True)


def stop(process):
    if process.poll() is None:
        os.killpg(process.pid, 15)
        process.wait(timeout=10)


class Driver:
    """A WebDriver session with the program, through WebKitWebDriver."""

    def __init__(self, desktop, *program_args, bus=True):
        """`bus`: a session bus of the driver's own; without it the caller's is used."""
        self.desktop = desktop
        self.port = free_port()
        command = ["WebKitWebDriver", f"--port={self.port}"]
        if bus:
            command = ["dbus-run-session", "--", *command]
        self.server = subprocess.Popen(command,
                                       env=desktop.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                       start_new_session=True)
        capabilities = {"capabilities": {"alwaysMatch": {"webkitgtk:browserOptions": {
            "binary": PROGRAM, "args": ["--automation", *program_args]}}}}
        try:
            wait_for(self._ready, what="WebKitWebDriver")
            self.session = self._call("POST", "/session", capabilities)["sessionId"]
        except BaseException:
            stop(self.server)
            raise

    def _ready(self):
        try:
            return self._call("GET", "/status")["ready"]
        except OSError:
            return False

    def _call(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(f"http://127.0.0.1:{self.port}{path}", data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(request, timeout=30) as response:
            return json.loads(response.read())["value"]

    def new_window(self):
        """Asks for the program's next automation window and switches to it."""
        handle = self._call("POST", f"/session/{self.session}/window/new", {"type": "window"})["handle"]
        self.switch_to(handle)
        return handle

    def window_handle(self):
        return self._call("GET", f"/session/{self.session}/window")

    def switch_to(self, handle):
        self._call("POST", f"/session/{self.session}/window", {"handle": handle})

    def open(self, page):
        self._call("POST", f"/session/{self.session}/url", {"url": f"app://localhost/{page}"})
        wait_for(lambda: self.run("return !!window.__korrin"), what="the bridge in the page")
        # The main page shows its frame as built markup before its scripts run; a click there
        # before React has taken the markup over would be lost.
        wait_for(lambda: self.run("const frame = document.querySelector('#app > *');"
                                  "return !frame || Object.keys(frame).some(k => k.startsWith('__reactFiber'))"),
                 what="the page's scripts over its markup")

    def run(self, script):
        return self._call("POST", f"/session/{self.session}/execute/sync", {"script": script, "args": []})

    def run_async(self, script):
        """Runs `script` in the page, which hands its result to done(value); that result."""
        return self._call("POST", f"/session/{self.session}/execute/async",
                          {"script": "const done = arguments[arguments.length - 1];" + script, "args": []})

    def call_async(self, body):
        """Runs `body` as an async function in the page; its result, or {"error": text}."""
        return self.run_async(f"(async () => {{ {body} }})().then(done, e => done({{error: String(e)}}));")

    def call(self, command, args=None):
        """The command's result, or {"error": text} when it is refused or fails."""
        answer = self.call_async(
            f"return {{value: await window.__korrin.invoke({json.dumps(command)}, {json.dumps(args or {})})}};")
        return answer if "error" in answer else answer["value"]

    def close_window(self):
        """Closes the current window as its close button does, once the script has answered: a window that
        goes while the driver waits for the answer fails the call. The close waits a moment so the answer
        goes first; on a slow machine it may still not, which is fine once the window is gone."""
        handle = self.window_handle()
        try:
            self.run("setTimeout(() => window.__korrin.window('close'), 50)")
        except urllib.error.HTTPError:
            wait_for(lambda: handle not in self._call("GET", f"/session/{self.session}/window/handles"),
                     what="the window to close")

    def actions(self, *sources):
        """WebDriver input actions (key and pointer sources) sent to the window as real input."""
        self._call("POST", f"/session/{self.session}/actions", {"actions": list(sources)})

    def keys(self, *values, control=False):
        """Presses and releases each key in turn (a character or a WebDriver key code), where the
        focus is, with Control held around them when `control`."""
        down = [{"type": "keyDown", "value": CONTROL}] if control else []
        up = [{"type": "keyUp", "value": CONTROL}] if control else []
        presses = [step for v in values for step in ({"type": "keyDown", "value": v}, {"type": "keyUp", "value": v})]
        self.actions({"type": "key", "id": "keyboard", "actions": down + presses + up})

    def wait_drawn(self):
        """Returns once the page has drawn what the test just did (a scroll, a dialog): two animation frames."""
        self.call_async("await new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r))); return true;")

    def wait_run(self, script, what):
        return wait_for(lambda: self.run(script), what=what)

    def is_dark(self):
        return self.run("return document.documentElement.classList.contains('dark')")

    def choose_page(self, page):
        self.wait_run(f"const b = document.querySelector('[data-page={json.dumps(page)}]'); b && b.click(); return !!b",
                      f"the navigation button of {page}")
        wait_for(lambda: self.run("return document.querySelector('[aria-current=page]')?.dataset.page") == page,
                 what=f"the page {page}")

    def click_text(self, text):
        """Clicks the button that shows exactly this text."""
        script = ("const b = [...document.querySelectorAll('button')]"
                  f".find(b => b.textContent.trim() === {json.dumps(text)}); b && b.click(); return !!b")
        self.wait_run(script, f"the button {text}")

    def restarted(self):
        """Ends the program and starts it again with the main page open; the new driver."""
        self.quit()
        wait_for(lambda: not program_running(), what="the program to end")
        driver = type(self)(self.desktop)
        driver.open("index.html")
        return driver

    def quit(self):
        try:
            self._call("DELETE", f"/session/{self.session}")
        except OSError:
            pass
        stop(self.server)


class DesktopTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()

    def tearDown(self):
        self.desktop.close()

    def fake_desk(self):
        """A desk service the program started from now on talks to."""
        desk = FakeDesk()
        self.addCleanup(desk.close)
        self.desktop.set_origins(desk=desk.base)
        return desk

    def test_main_page_calls_commands_and_gets_events(self):
        driver = Driver(self.desktop)
        try:
            driver.open("index.html")
            self.assertIs(driver.call("is_running_as_admin"), True)
            self.assertEqual(driver.call("close_bubble_window", {"id": "Harmonica"}),
                             {"error": "悬浮窗 ID 只能包含小写字母、数字和短横线"})
            self.assertEqual(driver.call("set_harmonica_play_speed", {}),
                             {"error": 'invalid arguments for command set_harmonica_play_speed: '
                                       'missing required key "speed"'})
            # The page paints a moment after it runs; a blank screen never gets colours.
            wait_for(lambda: self.desktop.screenshot_colours() > 2, what="the window to show")
        finally:
            driver.quit()

    def test_an_event_reaches_every_window(self):
        driver = Driver(self.desktop, "--automation-window=main", "--automation-window=bubble-demo")
        # No theme stored yet: every page starts dark.
        listen = ("window.startedDark = document.documentElement.classList.contains('dark'); window.received = [];"
                  "window.__korrin.listen('app-theme-changed', e => received.push(e.payload));")
        try:
            driver.open("index.html")
            main = driver.window_handle()
            driver.run(listen)
            driver.new_window()
            driver.open("bubble.html#demo/default")
            driver.run(listen)
            # The bubble's label is its own: a main-window command is refused there.
            self.assertEqual(driver.call("create_score_editor_window", {}),
                             {"error": 'command create_score_editor_window not allowed for window "bubble-demo"'})
            driver.switch_to(main)
            driver.run("window.__korrin.emit('app-theme-changed', 'light');")
            self.assertEqual(wait_for(lambda: driver.run("return received"), what="the event in the main window"),
                             ["light"])
            for handle in driver._call("GET", f"/session/{driver.session}/window/handles"):
                driver.switch_to(handle)
                self.assertEqual(wait_for(lambda: driver.run("return received"), what="the event"), ["light"])
                self.assertTrue(driver.run("return startedDark"))
        finally:
            driver.quit()

    def test_the_theme_starts_dark_and_a_pick_turns_every_window_at_once(self):
        driver = Driver(self.desktop, "--automation-window=main", "--automation-window=score-editor",
                        "--automation-window=bubble-demo")
        try:
            driver.open("index.html")
            main = driver.window_handle()
            self.assertTrue(driver.is_dark())
            wait_for(lambda: self.desktop.screenshot_colours() > 20, what="the frame to paint")
            dark_mean, dark_colours = self.desktop.brightness(self.desktop.screenshot("dark"), "900x600+500+200")
            editor = driver.new_window()
            driver.open("editor.html")
            bubble = driver.new_window()
            driver.open("bubble.html#demo/default")
            self.assertTrue(driver.is_dark())
            driver.switch_to(main)
            driver.choose_page("settings")
            driver.click_text("亮色")
            for handle in (main, editor, bubble):
                driver.switch_to(handle)
                wait_for(lambda: not driver.is_dark(), what="the window to turn light")
            driver.switch_to(main)
            driver.choose_page("home")
            light_mean, light_colours = wait_for(
                lambda: (b := self.desktop.brightness(self.desktop.screenshot("light"), "900x600+500+200"))[0] > 0.6
                and b, what="the home page painted light")
            # Both looks show the frame (not a blank window), and they differ as light and dark do.
            self.assertGreater(dark_colours, 10)
            self.assertGreater(light_colours, 10)
            self.assertLess(dark_mean, 0.3)
            self.assertGreater(light_mean, 0.6)
            driver = driver.restarted()
            self.assertFalse(driver.is_dark())
        finally:
            driver.quit()

    def test_the_developer_opens_the_demo_bubble_and_its_drag_is_remembered(self):
        self.fake_desk()
        driver = Driver(self.desktop)
        try:
            driver.open("index.html")
            # A login kept by an older version is picked up and restored at start.
            driver.run(f"localStorage.setItem('desk_user_token', {json.dumps(DEV_TOKEN)})")
            driver.open("index.html")
            driver.choose_page("tools")
            driver.wait_run("const s = document.querySelector('[role=switch]'); s && s.click(); return !!s",
                            "the bubble switch")
            bubble = wait_for(lambda: self.desktop.windows_named("小气泡"), what="the demo bubble")[0]
            wait_for(lambda: self.desktop.is_viewable(bubble), what="the bubble to show")
            self.assertEqual(driver.run("return localStorage.getItem('bubble:demo:on')"), "1")
            x, y = self.desktop.geometry(bubble)
            # The bubble's page takes the press once it has painted.
            wait_for(lambda: self.desktop.brightness(self.desktop.screenshot(), f"100x60+{x}+{y}")[1] > 5,
                     what="the bubble to paint")
            xdotool = lambda *args: subprocess.run(["xdotool", *args], env=self.desktop.env, check=True)
            xdotool("mousemove", str(x + 40), str(y + 40))
            time.sleep(0.3)
            xdotool("mousedown", "1")
            time.sleep(0.3)
            for step in range(1, 11):
                xdotool("mousemove", str(x + 40 + 15 * step), str(y + 40 + 10 * step))
                time.sleep(0.05)
            xdotool("mouseup", "1")
            time.sleep(0.2)
            xdotool("mousemove", str(x + 195), str(y + 145))
            wait_for(lambda: self.desktop.geometry(bubble) != (x, y), what="the bubble to move")
            positions = os.path.join(self.desktop.data_dir, "bubble-positions.json")
            stored = wait_for(lambda: (read_json(positions) or {}).get("demo"), what="the remembered place")
            # The bubble moves with every motion event of the drag: where it ends is where it stays.
            remembered = (round(stored["x"]), round(stored["y"]))
            wait_for(lambda: self.desktop.geometry(bubble) == remembered, what="the bubble at its remembered place")
            self.assertNotEqual(remembered, (x, y))

            # Signing out on a developer page goes back home at once.
            driver.choose_page("account-test")
            driver.wait_run("const b = document.querySelector('[aria-label=账号]'); b && b.click(); return !!b",
                            "the account button")
            driver.click_text("退出登录")
            wait_for(lambda: driver.run("return document.querySelector('[aria-current=page]')?.dataset.page") == "home",
                     what="the home page")
            self.assertFalse(driver.run("return !!document.querySelector('[data-page=tools]')"))
        finally:
            driver.quit()

    def test_without_a_browser_the_login_offers_its_link_and_keeps_polling(self):
        desk = self.fake_desk()
        driver = Driver(self.desktop)
        try:
            driver.open("index.html")
            driver.wait_run("const b = document.querySelector('[aria-label=登录]'); b && b.click(); return !!b",
                            "the login button")
            link = driver.wait_run("const d = document.querySelector('dialog[open]');"
                                   "return d && d.getAttribute('aria-label') === '无法打开浏览器' && d.querySelector('input').value",
                                   "the fallback dialog")
            self.assertEqual(link, f"{desk.base}/s/1")
            self.assertEqual(driver.run("return document.querySelector('[aria-label^=正在登录]') !== null"), True)
            polls = desk.polls
            wait_for(lambda: desk.polls >= polls + 2, what="the login to keep polling")
            driver.click_text("关闭")
            wait_for(lambda: driver.run("return !document.querySelector('dialog[open]')"), what="the dialog to close")
            polls = desk.polls
            time.sleep(2.5)
            self.assertLessEqual(desk.polls, polls + 1)
            driver.wait_run("return document.querySelector('[aria-label=登录]') !== null", "the login button again")
        finally:
            driver.quit()

    def test_pages_load_local_pictures_only_from_the_daily_map_folder(self):
        maps = os.path.join(os.path.dirname(PROGRAM), "cache", "daily-pwd-maps")
        os.makedirs(maps, exist_ok=True)
        picture = os.path.join(maps, "e2e-test.png")
        outside = os.path.join(self.desktop.root, "outside.png")
        for path in (picture, outside):
            with open(path, "wb") as file:
                file.write(TINY_PNG)
        driver = Driver(self.desktop)
        try:
            driver.open("index.html")
            def loads(path):
                return driver.run_async("const img = new Image();"
                                        "img.onload = () => done(true); img.onerror = () => done(false);"
                                        f"img.src = 'asset://localhost/' + encodeURIComponent({json.dumps(path)});")
            self.assertTrue(loads(picture))
            self.assertFalse(loads(outside))
            self.assertFalse(loads(os.path.join(maps, "..", "daily-pwd-maps", "e2e-test.png")))
            self.assertFalse(loads(os.path.join(maps, "..", "..", "..", "..", os.path.relpath(outside, "/"))))
        finally:
            driver.quit()
            os.remove(picture)

    def test_pages_get_every_sample_with_its_type_and_decode_them(self):
        public = os.path.join(os.path.dirname(__file__), "..", "..", "..", "ui", "public")
        sizes = {}
        for folder, extension in (("harmonica-notes", ".ogg"), ("piano-notes", ".mp3")):
            for name in os.listdir(os.path.join(public, folder)):
                if name.endswith(extension):
                    sizes[f"/{folder}/{name}"] = os.path.getsize(os.path.join(public, folder, name))
        self.assertEqual(len(sizes), 38 + 88)
        driver = Driver(self.desktop)
        try:
            driver.open("index.html")
            served = driver.run_async(f"Promise.all({json.dumps(sorted(sizes))}.map(path => fetch(path)"
                                      ".then(r => r.arrayBuffer()).then(b => [path, b.byteLength]))).then(done);")
            self.assertEqual(dict(served), sizes)
            # A page's own resources carry no headers; a document made from the file shows its type.
            def served_type(path):
                return driver.run_async("const frame = document.createElement('iframe');"
                                        "frame.onload = () => { done(frame.contentDocument.contentType); frame.remove(); };"
                                        f"frame.src = {json.dumps(path)}; document.body.appendChild(frame);")
            self.assertEqual(served_type("/harmonica-notes/Harmonica_C4.ogg"), "audio/ogg")
            self.assertEqual(served_type("/piano-notes/A0.mp3"), "audio/mpeg")
            # A context that was never resumed still decodes, through GStreamer (slow to start the
            # first time in a fresh home, so the page keeps the answer until it is asked).
            decoded = ["/harmonica-notes/Harmonica_C4.ogg", "/harmonica-notes/Harmonica_Cs7.ogg",
                       "/piano-notes/A0.mp3", "/piano-notes/C8.mp3"]
            driver.run("const context = new AudioContext(); window.decoded = null;"
                       f"Promise.all({json.dumps(decoded)}.map(path => fetch(path).then(r => r.arrayBuffer())"
                       ".then(bytes => context.decodeAudioData(bytes)).then(buffer => buffer.duration)))"
                       ".then(lengths => { window.decoded = lengths; }, error => { window.decoded = String(error); });")
            lengths = wait_for(lambda: driver.run("return window.decoded"), timeout=90, what="the samples decoded")
            self.assertIsInstance(lengths, list, lengths)
            # 4 s of harmonica; the piano's A0 rings about 3.4 s and its C8 about 0.3 s.
            self.assertAlmostEqual(lengths[0], 4.0, delta=0.05)
            self.assertAlmostEqual(lengths[1], 4.0, delta=0.05)
            self.assertGreater(lengths[2], 3.0)
            self.assertGreater(lengths[3], 0.2)
        finally:
            driver.quit()

    def test_a_bubble_page_may_call_only_bubble_commands(self):
        driver = Driver(self.desktop, "--automation-window=bubble-demo")
        try:
            driver.open("bubble.html#demo/default")
            self.assertEqual(driver.call("site_http", {"method": "GET", "path": "/", "authorization": "", "body": None}),
                             {"error": 'command site_http not allowed for window "bubble-demo"'})
            self.assertEqual(driver.call("harmonica_peek_cached_song_id"),
                             {"error": 'command harmonica_peek_cached_song_id not allowed for window "bubble-demo"'})
            self.assertIsNone(driver.call("remember_bubble_position", {"id": "demo"}))
            # Bubble work on the workers and on the main thread share one lock; interleaved,
            # every call still gets its answer.
            script = ("const calls = [];"
                      "for (let i = 0; i < 10; i++) {"
                      "  calls.push(window.__korrin.invoke('create_bubble_window', {id: 'other', reload: true}));"
                      "  calls.push(window.__korrin.invoke('remember_bubble_position', {id: 'other'}));"
                      "}"
                      "Promise.all(calls).then(r => done(r.length), e => done(String(e)));")
            self.assertEqual(driver.run_async(script), 20)
        finally:
            driver.quit()

    def test_pages_keep_their_storage_across_runs(self):
        driver = Driver(self.desktop)
        try:
            driver.open("index.html")
            driver.run("localStorage.setItem('theme', 'light')")
            driver = driver.restarted()
            self.assertEqual(driver.run("return localStorage.getItem('theme')"), "light")
            # The stored theme is applied before the page's modules run.
            self.assertFalse(driver.run("return document.documentElement.classList.contains('dark')"))
        finally:
            driver.quit()

    def test_the_editor_pin_keeps_its_window_above_others(self):
        driver = Driver(self.desktop, "--automation-window=score-editor")
        try:
            driver.open("editor.html")
            window = wait_for(self.desktop.active_window, what="the editor window")
            def above():
                found = subprocess.run(["xprop", "-id", window, "_NET_WM_STATE"], env=self.desktop.env,
                                       capture_output=True, text=True)
                return "_NET_WM_STATE_ABOVE" in found.stdout
            self.assertFalse(above())
            driver.wait_run("const pin = document.getElementById('pin'); pin && pin.click(); return !!pin",
                            "the pin")
            wait_for(above, what="the window to stay on top")
            wait_for(lambda: driver.run("return document.getElementById('pin').getAttribute('aria-pressed')") == "true",
                     what="the pin to show it is pressed")
            driver.run("document.getElementById('pin').click()")
            wait_for(lambda: not above(), what="the window to stop staying on top")
        finally:
            driver.quit()

    def test_second_start_hands_over_and_the_place_survives_a_restart(self):
        first = self.desktop.start()
        try:
            main = wait_for(lambda: self.desktop.windows_named("Korrin工具"), what="the main window")[0]
            wait_for(lambda: self.desktop.is_viewable(main), what="the main window to show")
            subprocess.run(["xdotool", "windowminimize", "--sync", main], env=self.desktop.env, check=True)
            second = self.desktop.start(bus=False)
            self.assertEqual(second.wait(timeout=10), 0)
            self.assertEqual(len(self.desktop.windows_named("Korrin工具")), 1)
            wait_for(lambda: self.desktop.is_viewable(main), what="the minimised main window to come back")
            wait_for(lambda: self.desktop.active_window() == main, what="the main window to get the focus")

            # A copy of the program in another folder is another program: it ends quietly.
            subprocess.run(["xdotool", "windowminimize", "--sync", main], env=self.desktop.env, check=True)
            elsewhere = os.path.join(self.desktop.root, "elsewhere")
            os.makedirs(elsewhere)
            shutil.copy2(PROGRAM, elsewhere)
            copy = self.desktop.start(bus=False, program=os.path.join(elsewhere, os.path.basename(PROGRAM)))
            self.assertEqual(copy.wait(timeout=10), 0)
            time.sleep(1)
            self.assertFalse(self.desktop.is_viewable(main))
            self.assertEqual(len(self.desktop.windows_named("Korrin工具")), 1)
            subprocess.run(["xdotool", "windowactivate", "--sync", main], env=self.desktop.env, check=True)

            subprocess.run(["xdotool", "windowmove", main, "200", "150"], env=self.desktop.env, check=True)
            position_file = os.path.join(self.desktop.data_dir, "main-window-position.json")
            wait_for(lambda: read_json(position_file) == {"x": 200.0, "y": 150.0}, what="the saved place")
        finally:
            stop(first)
        wait_for(lambda: not self.desktop.windows_named("Korrin工具"), what="the first instance to end")
        again = self.desktop.start()
        try:
            main = wait_for(lambda: self.desktop.windows_named("Korrin工具"), what="the main window")[0]
            self.assertEqual(wait_for(lambda: self.desktop.geometry(main) == (200, 150) and (200, 150),
                                      what="the restored place"), (200, 150))
        finally:
            stop(again)

    def test_listeners_of_another_account_neither_stop_the_start_nor_hear_from_it(self):
        if os.geteuid() != 0:
            self.skipTest("needs root to listen as another account")
        # The listener and the program share a network namespace of their own, so that abstract
        # names taken here disturb no other copy of the program on this machine.
        if subprocess.run(["unshare", "--net", "true"]).returncode != 0:
            self.skipTest("needs a network namespace of its own")
        with open(OTHER_ACCOUNT_LISTENER, encoding="utf-8") as file:
            script = file.read()
        # The abstract name a start once used, and the same without the user id.
        names = [f"@net.korrin.korrin-tool-app.single-instance.{os.geteuid()}",
                 "@net.korrin.korrin-tool-app.single-instance"]
        with subprocess.Popen(["unshare", "--net", "--", "runuser", "-u", "nobody", "--", "/usr/bin/python3",
                               "-c", script, *names], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True) as other:
            try:
                self.assertEqual(other.stdout.readline().strip(), "ready")
                first = self.desktop.start(network_of=other.pid)
                try:
                    main = wait_for(lambda: self.desktop.windows_named("Korrin工具"), what="the main window")[0]
                    wait_for(lambda: self.desktop.is_viewable(main), what="the main window to show")
                    second = self.desktop.start(bus=False, network_of=other.pid)
                    self.assertEqual(second.wait(timeout=10), 0)
                    self.assertEqual(len(self.desktop.windows_named("Korrin工具")), 1)
                finally:
                    stop(first)
            finally:
                other.stdin.close()
                received = other.stdout.readline().strip()
        self.assertEqual(received, "0")

    def test_closing_the_main_window_closes_every_other_window(self):
        driver = Driver(self.desktop)
        try:
            driver.open("index.html")
            self.assertIsNone(driver.call("create_bubble_window", {"id": "demo", "title": "小气泡窗"}))
            main = self.desktop.active_window()
            bubble = wait_for(lambda: self.desktop.windows_named("小气泡窗"), what="the bubble")[0]
            wait_for(lambda: self.desktop.is_viewable(bubble), what="the bubble to show")
            # A bubble shows up without taking the focus; the editor takes it.
            self.assertEqual(self.desktop.active_window(), main)
            self.assertIsNone(driver.call("create_score_editor_window", {}))
            editor = wait_for(lambda: self.desktop.windows_named("制作曲谱"), what="the editor")[0]
            wait_for(lambda: self.desktop.active_window() == editor, what="the editor to get the focus")
            driver.close_window()
            wait_for(lambda: not self.desktop.windows_named("小气泡窗") and not self.desktop.windows_named("制作曲谱"),
                     what="every window to close")
            self.assertTrue(os.path.exists(os.path.join(self.desktop.data_dir, "bubble-positions.json")))
        finally:
            driver.quit()

    def test_closing_the_main_window_mid_performance_leaves_no_key_pressed(self):
        driver = Driver(self.desktop)
        recorder = None
        recorded = ""
        try:
            driver.open("index.html")
            with open(SCORE, "rb") as file:
                score = list(file.read())
            self.assertIn("duration_ms", driver.call("harmonica_save_local_midi", {"localId": "ode", "bytes": score}))
            recorder = subprocess.Popen([RECORDER, self.desktop.display], stdout=subprocess.PIPE, text=True)
            self.assertIn("ready", json.loads(recorder.stdout.readline()))
            self.assertIsNone(driver.call("start_harmonica_ingame_local", {"localId": "ode"}))
            # The performance waits for its play hotkey, held long enough for the loop to see it.
            subprocess.run(["xdotool", "keydown", "F8", "sleep", "0.6", "keyup", "F8"], env=self.desktop.env,
                           check=True)
            time.sleep(1.5)
            driver.close_window()
            wait_for(lambda: not program_running(), what="the program to end")
            time.sleep(0.5)
        finally:
            driver.quit()
            if recorder:
                recorder.terminate()
                recorded = recorder.communicate(timeout=10)[0]
        played, held = recorded_notes(recorded, "F8")
        self.assertTrue(played, "the performance played nothing")
        self.assertEqual(held, set(), "still pressed when the program ended")


def recorded_notes(recorded, hotkey):
    """From the recorder's output: whether a note key was pressed, and the keys and buttons still
    held at the end (the play hotkey and key repeats left out)."""
    events = [json.loads(line) for line in recorded.splitlines() if line.strip()]
    notes = [e for e in events if e.get("key") != hotkey and not e.get("repeat")]
    held = set()
    for e in notes:
        name = e.get("key", e.get("button"))
        (held.add if e["event"].endswith("press") else held.discard)(name)
    return any(e["event"] == "key_press" for e in notes), held


def program_running():
    for pid in os.listdir("/proc"):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as file:
                if file.read().split(b"\0")[0] == PROGRAM.encode():
                    return True
        except OSError:
            pass
    return False


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    RECORDER = os.path.abspath(sys.argv.pop(1))
    SCORE = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
