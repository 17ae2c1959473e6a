#!/usr/bin/env python3
"""korrin-server against hostile clients on loopback, one table per kind of attack. Each class
starts its own seeded server (see server_test.py), so the lockouts and quotas a test provokes stay
with it. Nothing here measures time: what is checked is which answer comes, and that it comes
while the attack still holds its connection or its body."""
import concurrent.futures
import json
import os
import re
import select
import socket
import stat
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.error
import urllib.parse
import urllib.request

import server_test
from server_test import ServerCase, Server, multipart, tiny_midi

RECEIVE_SECONDS = 8


def read_answer(sock):
    """The status and body of the next final answer on `sock` (interim answers skipped), or
    (None, b"") when the connection ends without one."""
    data = b""
    try:
        while True:
            end = data.find(b"\r\n\r\n")
            if end >= 0:
                head = data[:end].decode("latin-1")
                status = int(head.split(" ", 2)[1])
                if status < 200:
                    data = data[end + 4:]
                    continue
                length = re.search(r"(?im)^content-length:\s*(\d+)", head)
                size = int(length.group(1)) if length else 0
                while len(data) < end + 4 + size:
                    chunk = sock.recv(65536)
                    if not chunk:
                        break
                    data += chunk
                return status, data[end + 4:end + 4 + size]
            chunk = sock.recv(65536)
            if not chunk:
                return None, b""
            data += chunk
    except ConnectionResetError:
        return None, b""


def exchange(port, request):
    """Sends `request` on a new connection, keeps it open and returns the answer. A body the
    request announces but does not carry is never sent: an answer proves the server did not wait
    for it."""
    with socket.create_connection(("127.0.0.1", port), timeout=120) as sock:
        try:
            sock.sendall(request)
        except OSError:
            pass  # refused before it took everything; the answer is still there to read
        return read_answer(sock)


def nested(template, depth):
    """`template` as JSON with its "@" member values nested `depth` arrays deep."""
    return json.dumps(template).replace('"@"', "[" * depth + "]" * depth).encode()


class HostileInputTest(ServerCase):
    @classmethod
    def setUpClass(cls):
        cls.server = Server(options=["--receive-seconds", str(RECEIVE_SECONDS)])
        cls.site_token = cls.server.token("korrin-dev")
        cls.desk_token = cls.server.token("korrin-dev", "desk")

    def still_answers(self):
        self.assertEqual(self.server.site("GET", "/api/home/weekly-fair").status, 200)

    def test_members_nested_too_deep_are_refused_on_every_route_and_the_server_answers_on(self):
        site, desk = self.site_token, self.desk_token
        song = self.server.site("GET", "/api/harmonica/songs/paged?q=" + urllib.parse.quote("欢乐颂"),
                                token=site).json["data"]["items"][0]["songId"]
        comment = self.server.site("GET", f"/api/harmonica/comment?songId={song}", token=site).json["data"]["list"][0]
        rows = [("desk", "/api/client/reports", None, {"appVersion": "@", "logs": []}),
                ("desk", "/api/client/reports", None, {"appVersion": "1", "logs": "@"}),
                ("desk", "/api/client/reports", desk, {"appVersion": "1", "logs": [], "device": "@"}),
                ("desk", "/api/harmonica/wishes", desk, {"title": "@"}),
                ("site", "/api/harmonica/autoplay-consent", site, {"accepted": "@"}),
                ("site", "/api/harmonica/like", site, {"songId": "@"}),
                ("site", "/api/harmonica/comment", site,
                 {"songId": song, "content": "x", "parentId": comment["id"], "replyToCommentId": "@"}),
                ("site", "/api/achievement/query", site, {"username": "x", "mode": "@"})]
        for origin, path, token, template in rows:
            with self.subTest(path=path, template=template):
                answer = self.server.call(origin, "POST", path, token=token, data=nested(template, 100_000),
                                          headers={"Content-Type": "application/json"})
                self.assertEqual(answer.status, 400, answer.body)
                self.still_answers()
        # 64 levels are still read: one object and 63 arrays.
        for depth, status in [(63, 200), (64, 400)]:
            answer = self.server.site("POST", "/api/harmonica/autoplay-consent", token=site,
                                      data=nested({"accepted": False, "pad": "@"}, depth),
                                      headers={"Content-Type": "application/json"})
            self.assertEqual(answer.status, status, depth)

    def test_framings_past_the_limit_are_refused_before_their_body_arrives(self):
        head = ("POST /api/harmonica/autoplay-consent HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                f"Authorization: Bearer {self.site_token}\r\nContent-Type: application/json\r\n")
        mib = b"x" * (1 << 20)
        # The site takes 10 MiB; each of these bodies is held back past what the server refuses on.
        rows = [("chunks past the limit", "Transfer-Encoding: chunked\r\n",
                 b"".join(b"100000\r\n" + mib + b"\r\n" for _ in range(11)), 413),
                ("a chunk announcing more than the limit", "Transfer-Encoding: chunked\r\n",
                 b"FFFFFFFFFFFFFFFFFFFFFFFFFFFF\r\n", 413),
                ("a length past the limit", "Content-Length: 104857600\r\n", b"", 413),
                ("a gzip body", "Content-Encoding: gzip\r\nContent-Length: 203776\r\n", b"", 415),
                ("a brotli body", "Content-Encoding: br\r\nContent-Length: 1000\r\n", b"", 415),
                ("a length and chunks", "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n", b"", 400),
                ("two lengths", "Content-Length: 5\r\nContent-Length: 6\r\n", b"", 400),
                ("an unknown transfer coding", "Transfer-Encoding: gzip, chunked\r\n", b"", 501),
                ("chunks within the limit", "Transfer-Encoding: chunked\r\n",
                 b'11\r\n{"accepted":true}\r\n0\r\n\r\n', 200)]
        for what, lines, body, status in rows:
            with self.subTest(what):
                answer = exchange(self.server.ports["site"], (head + lines + "\r\n").encode() + body)
                self.assertEqual(answer[0], status, answer)
        self.still_answers()

    def test_heads_past_their_limits_are_refused(self):
        start = "GET /api/home/weekly-fair HTTP/1.1\r\nHost: 127.0.0.1\r\n"
        rows = [("400 headers", start + "".join(f"X-{i}: 1\r\n" for i in range(400)) + "\r\n", 431),
                ("a header of 100 KiB", start + "X-Big: " + "a" * 102_400 + "\r\n\r\n", 431),
                ("a head of 80 KiB", start + "".join(f"X-{i}: {'a' * 4096}\r\n" for i in range(20)) + "\r\n", 431),
                ("an address of 100 KiB", "GET /api/home/weekly-fair?" + "a" * 102_400 + " HTTP/1.1\r\n\r\n", 414),
                ("lines ending in a bare line feed", "GET /api/home/weekly-fair HTTP/1.1\nHost: x\n\n", 400),
                ("99 headers", start + "".join(f"X-{i}: 1\r\n" for i in range(98)) + "\r\n", 200)]
        for what, request, status in rows:
            with self.subTest(what):
                self.assertEqual(exchange(self.server.ports["site"], request.encode())[0], status)
        self.still_answers()

    def test_values_the_services_cannot_take_are_refused(self):
        def upload(fields):
            body, headers = multipart(fields, [("file", "a.mid", "audio/midi", tiny_midi())])
            return self.server.site("POST", "/api/harmonica/upload", token=self.site_token, data=body, headers=headers)

        def query(mode):
            return self.server.site("POST", "/api/achievement/query", token=self.site_token,
                                    data=b'{"username":"Demo-nmerr","mode":' + mode + b"}",
                                    headers={"Content-Type": "application/json"})

        def version(text):
            return self.server.desk("GET", "/api/client/version/check?version=" + text)

        rows = [("a title that is not UTF-8", lambda: upload([("title", b"caf\xc3\x28")]), 400),
                ("a description that is not UTF-8", lambda: upload([("title", "x"), ("description", b"\xed\xa0\x80")]), 400),
                ("tags that are not UTF-8", lambda: upload([("title", "x"), ("tags", b"ok,\xff")]), 400),
                ("a mode past 32 bits", lambda: query(b"4294967297"), 400),
                ("a mode past the signed 64 bits", lambda: query(b"18446744073709551615"), 400),
                ("a mode of 2", lambda: query(b"2"), 200),
                ("a version piece of 30 digits", lambda: version("1." + "9" * 30), 400),
                ("a version", lambda: version("0.3.5"), 200)]
        for what, call, status in rows:
            with self.subTest(what):
                answer = call()
                self.assertEqual(answer.status, status, answer.body)
                self.assertEqual(answer.json["success"], status == 200)
        self.still_answers()

    def test_slow_clients_hold_no_worker_and_are_cut_off_at_their_time(self):
        # The server has 8 workers; 12 clients trickle, half of them their head, half their body.
        port = self.server.ports["site"]
        slow = [socket.create_connection(("127.0.0.1", port), timeout=30) for _ in range(12)]
        for i, sock in enumerate(slow):
            start = "GET /api/home/weekly-fair HTTP/1.1\r\nHost: 127.0.0.1\r\n"
            if i % 2:
                start = ("POST /api/harmonica/like HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1000\r\n"
                         "Content-Type: application/json\r\n\r\n{")
            sock.sendall(start.encode())
        try:
            for _ in range(3):
                self.still_answers()
            for sock in slow:
                self.assertEqual(select.select([sock], [], [], 0)[0], [], "a slow client was answered early")
            answers = {}
            deadline = time.monotonic() + 120
            while len(answers) < len(slow) and time.monotonic() < deadline:
                waiting = [sock for sock in slow if sock not in answers]
                for i, sock in enumerate(waiting):
                    try:
                        sock.sendall(b"X-Trickle: 1\r\n" if slow.index(sock) % 2 == 0 else b" ")
                    except OSError:
                        pass
                for sock in select.select(waiting, [], [], 0.5)[0]:
                    answers[sock] = read_answer(sock)[0]
            self.assertEqual(list(answers.values()), [408] * len(slow))
        finally:
            for sock in slow:
                sock.close()
        self.still_answers()


class LoginAttemptTest(unittest.TestCase):
    """Its own server: the failures it provokes lock out 127.0.0.1."""

    @classmethod
    def setUpClass(cls):
        cls.server = Server()

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def setUp(self):
        # Past the failures and live logins of the test before.
        self.advance(20 * 60_000)

    def start(self):
        return self.server.desk("POST", "/api/oauth/start").json

    def try_password(self, start, account, password):
        data = urllib.parse.urlencode({"state": start["state"], "account": account, "password": password}).encode()
        request = urllib.request.Request(start["authorizeUrl"], data=data, method="POST")
        try:
            with urllib.request.urlopen(request, timeout=60) as r:
                return r.status, r.read().decode()
        except urllib.error.HTTPError as e:
            return e.code, e.read().decode()

    def advance(self, ms):
        self.server.hook("clock", {"advanceMs": ms})

    def checks(self):
        return self.server.call("desk", "GET", "/__dev/login/checks").json["data"]

    def test_repeated_failures_slow_down_then_are_refused_per_account_and_per_client(self):
        # Each step: time passed before it, account, password, status, text on the form. After 3
        # failures an account waits 1, 2, 4 ... 60 s before each try; after 10 it is refused for
        # 15 minutes. A client is slowed after 10 failures over any accounts, refused after 30.
        steps = [(61_000, "demo", "wrong", 403, "账号或密码错误")] * 7 + [
            (0, "demo", server_test.PASSWORDS["demo"], 429, r"尝试次数过多，请 1?\d 秒后再试"),
        ] + [(61_000, "demo", "wrong", 403, "账号或密码错误")] * 3 + [
            (61_000, "demo", server_test.PASSWORDS["demo"], 429, r"尝试次数过多，请 1[34] 分钟后再试"),
            (15 * 60_000, "demo", server_test.PASSWORDS["demo"], 200, "授权成功"),
        ] + [(61_000, f"ghost{i}", "wrong", 403, "账号或密码错误") for i in range(15)] + [
            (0, "nobody-yet", "wrong", 429, r"尝试次数过多，请 [1-3]?\d 秒后再试"),
        ]
        for i, (wait, account, password, status, text) in enumerate(steps):
            with self.subTest(step=i, account=account):
                self.advance(wait)
                answer = self.try_password(self.start(), account, password)
                self.assertEqual(answer[0], status, answer[1])
                self.assertRegex(answer[1], text)

    def test_an_unknown_account_costs_one_password_check_like_a_known_one(self):
        # The answer times are in scripts/bench-hostile; here the checks are counted.
        start = self.start()
        for account, password, checks in [("nobody", "x", 1), ("korrin-dev", "wrong", 1),
                                          ("korrin-dev", server_test.PASSWORDS["korrin-dev"], 1)]:
            with self.subTest(account=account, password=password):
                before = self.checks()["checks"]
                self.try_password(start, account, password)
                self.assertEqual(self.checks()["checks"] - before, checks)

    def test_password_checks_run_a_few_at_a_time(self):
        starts = [self.start() for _ in range(12)]
        with concurrent.futures.ThreadPoolExecutor(12) as pool:
            answers = list(pool.map(lambda s: self.try_password(s, "korrin-dev", server_test.PASSWORDS["korrin-dev"]),
                                    starts))
        # A try that finds no free check for a while is told the service is busy, never left waiting.
        statuses = [status for status, _ in answers]
        self.assertEqual(set(statuses) - {200, 503}, set(), answers)
        self.assertGreaterEqual(statuses.count(200), 4)
        for status, page in answers:
            self.assertIn("授权成功" if status == 200 else "服务繁忙，请稍后重试", page)
        self.assertLessEqual(self.checks()["peakConcurrent"], 4)


class StorageLimitTest(ServerCase):
    def reports(self):
        return self.server.call("desk", "GET", "/__dev/reports").json["data"]

    def report(self, token=None):
        return self.server.desk("POST", "/api/client/reports", {"appVersion": "0.3.5", "logs": []}, token=token)

    def test_anonymous_writes_are_bounded_per_client_and_expire(self):
        desk = self.server.token("demo", "desk")
        try:
            statuses = [self.report().status for _ in range(9)]
            self.assertEqual(statuses, [200] * 8 + [429], "8 anonymous reports an hour")
            self.assertEqual(self.report(desk).status, 200, "a signed-in client counts on its own")
            self.server.hook("clock", {"advanceMs": 3_600_001})
            self.assertEqual(self.report().status, 200)
            self.server.hook("clock", {"advanceMs": 30 * 86_400_000})
            self.server.hook("purge")
            self.assertEqual(self.reports(), [], "reports are kept 30 days")

            states = [self.server.desk("POST", "/api/oauth/start") for _ in range(21)]
            self.assertEqual([s.status for s in states], [200] * 20 + [429], "20 live logins per client")
            self.assertEqual(states[-1].json["message"], "登录请求过于频繁，请稍后再试")
            self.server.hook("clock", {"advanceMs": 600_001})
            poll = lambda: self.server.desk("GET", "/api/oauth/status?state=" + states[0].json["state"]).json["message"]
            self.assertEqual(poll(), "登录已过期，请重试")
            self.assertEqual(self.server.desk("POST", "/api/oauth/start").status, 200, "expired ones do not count")
            self.server.hook("clock", {"advanceMs": 3_600_000})
            self.server.hook("purge")
            self.assertEqual(poll(), "登录状态无效，请重试", "expired states are removed an hour later")
        finally:
            self.server.hook("clock", {"nowMs": int(time.time() * 1000)})

    def test_the_database_and_the_key_are_private_under_umask_022(self):
        files = ["db.sqlite", "db.sqlite-wal", "db.sqlite-shm", os.path.join("tls", "key.pem")]
        for name in files:
            with self.subTest(name):
                mode = stat.S_IMODE(os.stat(os.path.join(self.server.dir, name)).st_mode)
                self.assertEqual(oct(mode), oct(0o600))

    def test_the_development_certificate_is_a_leaf_for_loopback_only(self):
        def fields(folder):
            return subprocess.run(["openssl", "x509", "-in", os.path.join(folder, "cert.pem"), "-noout", "-subject",
                                   "-ext", "basicConstraints,subjectAltName"],
                                  capture_output=True, text=True, check=True).stdout

        def make(folder, subject, constraints):
            subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                            "-nodes", "-days", "1", "-subj", subject, "-addext", constraints,
                            "-keyout", os.path.join(folder, "key.pem"), "-out", os.path.join(folder, "cert.pem")],
                           capture_output=True, check=True)

        served = fields(os.path.join(self.server.dir, "tls"))
        self.assertIn("CA:FALSE", served)
        self.assertIn("IP Address:127.0.0.1, DNS:localhost", served)
        # An authority an earlier version made is replaced; anyone else's certificate is kept.
        for subject, replaced in [("/CN=korrin-server 127.0.0.1", True), ("/CN=files.example", False)]:
            with self.subTest(subject=subject), tempfile.TemporaryDirectory() as folder:
                make(folder, subject, "basicConstraints=critical,CA:TRUE")
                subprocess.run([server_test.SERVER, "--make-cert", folder], check=True, timeout=60)
                self.assertEqual("CA:FALSE" in fields(folder), replaced)


if __name__ == "__main__":
    server_test.SERVER = sys.argv.pop(1)
    unittest.main()
