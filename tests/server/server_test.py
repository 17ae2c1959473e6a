#!/usr/bin/env python3
"""korrin-server against its contract: each test class starts its own seeded server on free ports
with the test hooks, and talks to it the way the program does (urllib; no redirects followed)."""
import hashlib
import http.client
import json
import os
import re
import shutil
import signal
import ssl
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.error
import urllib.parse
import urllib.request

SERVER = os.environ.get("KORRIN_SERVER", "")
JWT = re.compile(r"^eyJ[A-Za-z0-9_-]{8,}\.[A-Za-z0-9_-]{8,}\.[A-Za-z0-9_-]{8,}$")
DEV_SSID = "10000001"
PASSWORDS = {"korrin-dev": "korrin-dev-2026", "demo": "korrin-demo-2026"}


class NoRedirect(urllib.request.HTTPRedirectHandler):
    def redirect_request(self, *args, **kwargs):
        return None


class Answer:
    def __init__(self, status, headers, body):
        self.status, self.headers, self.body = status, headers, body

    @property
    def json(self):
        return json.loads(self.body)


class Server:
    """One korrin-server process with a temporary database."""

    def __init__(self, installer=None, options=()):
        """`installer`: the bytes served as the latest version's installer, if any; `options`: more
        command-line options."""
        self.dir = tempfile.mkdtemp(prefix="korrin-server-test-")
        ports_file = os.path.join(self.dir, "ports.json")
        args = [SERVER, "--data", os.path.join(self.dir, "db.sqlite"), "--seed", "--test-hooks",
                "--tls-dir", os.path.join(self.dir, "tls"), "--ports-file", ports_file,
                "--review-seconds", "0", "--threads", "8"]
        if installer is not None:
            args += ["--installer", os.path.join(self.dir, "setup.run")]
            with open(args[-1], "wb") as file:
                file.write(installer)
        for flag in ("--site-port", "--desk-port", "--daily-port", "--pic-port", "--dl-port"):
            args += [flag, "0"]
        # The usual umask, so the modes of the files the server makes are its own choice.
        self.process = subprocess.Popen(args + list(options), stderr=subprocess.PIPE,
                                        preexec_fn=lambda: os.umask(0o022))
        deadline = time.monotonic() + 120
        while not os.path.exists(ports_file):
            if self.process.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("korrin-server did not start: " + self.process.stderr.read().decode())
            time.sleep(0.05)
        with open(ports_file) as f:
            self.ports = json.load(f)
        self.tls = ssl.create_default_context(cafile=os.path.join(self.dir, "tls", "cert.pem"))
        self.opener = urllib.request.build_opener(NoRedirect, urllib.request.HTTPSHandler(context=self.tls))

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        status = self.process.wait(timeout=60)
        errors = self.process.stderr.read().decode(errors="replace")
        self.process.stderr.close()
        shutil.rmtree(self.dir)
        assert status == 0, f"korrin-server ended with {status}:\n{errors}"

    def base(self, origin):
        scheme = "https" if origin == "download" else "http"
        return f"{scheme}://127.0.0.1:{self.ports[origin]}"

    def call(self, origin, method, path, body=None, token=None, headers=None, data=None):
        headers = dict(headers or {})
        if token:
            headers["Authorization"] = "Bearer " + token
        if body is not None:
            data = json.dumps(body).encode()
            headers["Content-Type"] = "application/json"
        request = urllib.request.Request(self.base(origin) + path, data=data, method=method, headers=headers)
        try:
            with self.opener.open(request, timeout=30) as r:
                return Answer(r.status, r.headers, r.read())
        except urllib.error.HTTPError as e:
            return Answer(e.code, e.headers, e.read())

    def site(self, method, path, body=None, token=None, **kw):
        return self.call("site", method, path, body, token, **kw)

    def desk(self, method, path, body=None, token=None, **kw):
        return self.call("desk", method, path, body, token, **kw)

    def hook(self, path, body=None, origin="desk"):
        answer = self.call(origin, "POST", "/__dev/" + path, body or {})
        assert answer.status == 200, (path, answer.status, answer.body)
        return answer.json

    def token(self, account="korrin-dev", kind="site"):
        return self.hook("token", {"account": account, "kind": kind})["data"]["token"]


def multipart(fields, files):
    boundary = "korrin-test-boundary"
    out = b""
    for name, value in fields:
        value = value if isinstance(value, bytes) else value.encode()
        out += f'--{boundary}\r\nContent-Disposition: form-data; name="{name}"\r\n\r\n'.encode() + value + b"\r\n"
    for name, filename, mime, data in files:
        out += (f'--{boundary}\r\nContent-Disposition: form-data; name="{name}"; filename="{filename}"\r\n'
                f"Content-Type: {mime}\r\n\r\n").encode() + data + b"\r\n"
    return out + f"--{boundary}--\r\n".encode(), {"Content-Type": "multipart/form-data; boundary=" + boundary}


def tiny_midi():
    track = bytes([0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0x90, 60, 100, 0x83, 0x60, 0x80, 60, 0,
                   0x00, 0xFF, 0x2F, 0x00])
    return b"MThd" + bytes([0, 0, 0, 6, 0, 0, 0, 1, 1, 0xE0]) + b"MTrk" + len(track).to_bytes(4, "big") + track


class ServerCase(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = Server(installer=b"#!/bin/sh\n" + bytes(range(256)) * 64)

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def assertUnauthorized(self, answer):
        self.assertEqual(answer.status, 401, answer.body)
        self.assertEqual(answer.json, {"success": False, "error": "invalid_token", "message": "登录已失效"})


class LoginTest(ServerCase):
    def start_login(self):
        answer = self.server.desk("POST", "/api/oauth/start")
        self.assertEqual(answer.status, 200)
        start = answer.json
        self.assertTrue(start["success"])
        self.assertRegex(start["state"], r"^[0-9a-f]{32}$")
        return start

    def poll(self, state):
        return self.server.desk("GET", "/api/oauth/status?state=" + urllib.parse.quote(state)).json

    def submit_form(self, url, state, account, password):
        data = urllib.parse.urlencode({"state": state, "account": account, "password": password}).encode()
        request = urllib.request.Request(urllib.parse.urljoin(url, "/oauth/authorize"), data=data, method="POST")
        try:
            with urllib.request.urlopen(request, timeout=30) as r:
                return r.status, r.read().decode()
        except urllib.error.HTTPError as e:
            return e.code, e.read().decode()

    def test_login_completes_only_through_the_authorisation_form_and_hands_the_token_out_once(self):
        start = self.start_login()
        request = urllib.request.Request(start["shortUrl"])
        with self.assertRaises(urllib.error.HTTPError) as redirect:
            self.server.opener.open(request, timeout=30)
        self.assertEqual(redirect.exception.code, 302)
        self.assertEqual(redirect.exception.headers["Location"], start["authorizeUrl"])

        with urllib.request.urlopen(start["authorizeUrl"], timeout=30) as r:
            page = r.read().decode()
        self.assertIn("授权", page)
        self.assertIn(f'name="state" value="{start["state"]}"', page)
        self.assertEqual(self.poll(start["state"])["status"], "pending")

        status, page = self.submit_form(start["authorizeUrl"], start["state"], "<b>dev</b>", "wrong")
        self.assertEqual(status, 403)
        self.assertIn("&lt;b&gt;dev&lt;/b&gt;", page)
        self.assertNotIn("<b>dev</b>", page)
        self.assertEqual(self.poll(start["state"])["status"], "pending")

        status, _ = self.submit_form(start["authorizeUrl"], start["state"], "korrin-dev", PASSWORDS["korrin-dev"])
        self.assertEqual(status, 200)
        done = self.poll(start["state"])
        self.assertEqual(done["status"], "ok")
        self.assertRegex(done["token"], JWT)
        self.assertEqual(done["user"]["ssid"], DEV_SSID)
        self.assertEqual(self.poll(start["state"])["status"], "error")

        me = self.server.desk("GET", "/api/oauth/me", token=done["token"])
        self.assertEqual((me.status, me.json["user"]["nickname"]), (200, "Korrin开发者"))
        site = self.server.desk("GET", "/api/oauth/upstream-token", token=done["token"]).json
        self.assertRegex(site["accessToken"], JWT)
        self.assertGreater(site["expiresAt"], time.time() * 1000)
        self.assertEqual(self.server.site("GET", "/api/points/balance", token=site["accessToken"]).status, 200)

        self.assertEqual(self.server.desk("POST", "/api/oauth/logout", token=done["token"]).status, 200)
        self.assertUnauthorized(self.server.desk("GET", "/api/oauth/me", token=done["token"]))
        self.assertUnauthorized(self.server.site("GET", "/api/points/balance", token=site["accessToken"]))

    def test_a_state_expires_after_ten_minutes(self):
        start = self.start_login()
        self.server.hook("clock", {"advanceMs": 600_001})
        try:
            answer = self.poll(start["state"])
            self.assertEqual((answer["status"], answer["message"]), ("error", "登录已过期，请重试"))
            self.assertEqual(self.poll("no-such-state")["status"], "error")
        finally:
            self.server.hook("clock", {"advanceMs": -600_001})

    def test_the_approve_hook_authorises_a_login(self):
        start = self.start_login()
        self.server.hook("login/approve", {"state": start["state"], "account": "demo"})
        self.assertEqual(self.poll(start["state"])["user"]["ssid"], "10000002")

    def test_a_desk_token_in_its_last_half_is_renewed_and_the_old_one_lives_on_briefly(self):
        old = self.server.token("demo", "desk")
        self.server.hook("clock", {"advanceMs": 16 * 86_400_000})
        try:
            first = self.server.desk("GET", "/api/oauth/me", token=old)
            new = first.headers["X-Desk-Token"]
            self.assertRegex(new, JWT)
            self.assertNotEqual(new, old)
            self.assertIsNone(self.server.desk("GET", "/api/oauth/me", token=old).headers["X-Desk-Token"])
            self.server.hook("clock", {"advanceMs": 60_000})
            self.assertEqual(self.server.desk("GET", "/api/oauth/me", token=old).status, 200)
            self.server.hook("clock", {"advanceMs": 61_000})
            self.assertUnauthorized(self.server.desk("GET", "/api/oauth/me", token=old))
            self.assertEqual(self.server.desk("GET", "/api/oauth/me", token=new).status, 200)
        finally:
            self.server.hook("clock", {"advanceMs": -(16 * 86_400_000 + 121_000)})

    def test_the_form_shows_the_programs_login_code_and_cannot_be_framed(self):
        start = self.start_login()
        self.assertRegex(start["loginCode"], r"^[A-HJ-NP-Z2-9]{4}$")
        with urllib.request.urlopen(start["authorizeUrl"], timeout=30) as r:
            page, headers = r.read().decode(), r.headers
        self.assertIn(f'<p class="code">{start["loginCode"]}</p>', page)
        self.assertIn("frame-ancestors 'none'", headers["Content-Security-Policy"])
        self.assertEqual(headers["X-Frame-Options"], "DENY")

    def test_logging_out_revokes_the_whole_renewal_chain(self):
        # Logging out with either token of a renewal ends both, and the site tokens of both.
        for logout_with in ("renewed", "predecessor"):
            with self.subTest(logout_with=logout_with):
                old = self.server.token("demo", "desk")
                self.server.hook("clock", {"advanceMs": 16 * 86_400_000})
                try:
                    tokens = {"predecessor": old,
                              "renewed": self.server.desk("GET", "/api/oauth/me", token=old).headers["X-Desk-Token"]}
                    sites = [self.server.desk("GET", "/api/oauth/upstream-token", token=t).json["accessToken"]
                             for t in tokens.values()]
                    self.assertEqual(self.server.desk("POST", "/api/oauth/logout", token=tokens[logout_with]).status, 200)
                    for desk in tokens.values():
                        self.assertUnauthorized(self.server.desk("GET", "/api/oauth/me", token=desk))
                        self.assertUnauthorized(self.server.desk("GET", "/api/oauth/upstream-token", token=desk))
                    for site in sites:
                        self.assertUnauthorized(self.server.site("GET", "/api/points/balance", token=site))
                finally:
                    self.server.hook("clock", {"advanceMs": -16 * 86_400_000})

    def test_tokens_expire_and_revoke(self):
        cases = [("expire", {"kind": "site", "account": "demo"}), ("revoke", {"kind": "site"})]
        for action, scope in cases:
            with self.subTest(action=action):
                token = self.server.token("demo", "site")
                self.assertEqual(self.server.site("GET", "/api/points/balance", token=token).status, 200)
                self.server.hook("tokens", {"action": action, **scope})
                self.assertUnauthorized(self.server.site("GET", "/api/points/balance", token=token))
        site = self.server.token("demo", "site")
        self.server.hook("clock", {"advanceMs": 3_600_001})
        try:
            self.assertUnauthorized(self.server.site("GET", "/api/points/balance", token=site))
        finally:
            self.server.hook("clock", {"advanceMs": -3_600_001})
        forged = site[: site.rindex(".") + 1] + "A" * 43
        self.assertUnauthorized(self.server.site("GET", "/api/points/balance", token=forged))
        desk = self.server.token("demo", "desk")
        self.assertUnauthorized(self.server.site("GET", "/api/points/balance", token=desk))


class SongTest(ServerCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.dev = cls.server.token("korrin-dev")
        cls.demo = cls.server.token("demo")

    def songs(self, query="", token=None):
        answer = self.server.site("GET", "/api/harmonica/songs/paged?page=1&limit=20" + query, token=token or self.dev)
        self.assertEqual(answer.status, 200, answer.body)
        return answer.json["data"]

    def test_every_authenticated_site_path_answers_401_without_a_live_token(self):
        paths = [("GET", "/api/harmonica/songs/paged?page=1"), ("GET", "/api/harmonica/mine"),
                 ("GET", "/api/harmonica/0123456789abcdef01234567"), ("POST", "/api/harmonica/x/play"),
                 ("POST", "/api/harmonica/like"), ("POST", "/api/harmonica/favorite"),
                 ("GET", "/api/harmonica/comment?songId=x"), ("POST", "/api/harmonica/comment"),
                 ("DELETE", "/api/harmonica/comment/1"), ("POST", "/api/harmonica/upload"),
                 ("POST", "/api/harmonica/abc/cover"), ("GET", "/api/harmonica/x/midi"),
                 ("GET", "/api/harmonica/autoplay-consent"), ("POST", "/api/achievement/query"),
                 ("GET", "/api/achievement/status/1"), ("GET", "/api/achievement/data/1"),
                 ("GET", "/api/points/balance")]
        for method, path in paths:
            for token in (None, "not-a-token"):
                with self.subTest(path=path, token=token):
                    self.assertUnauthorized(self.server.site(method, path, token=token))

    def test_the_song_list_pages_filters_and_sorts(self):
        page = self.songs()
        self.assertEqual((len(page["items"]), page["page"], page["limit"]), (20, 1, 20))
        self.assertEqual(page["totalPages"], (page["total"] + 19) // 20)
        song = page["items"][0]
        self.assertRegex(song["songId"], r"^[0-9a-f]{24}$")
        for key in ("title", "durationMs", "bpm", "createdAt", "authorName", "coverUrl", "likeCount",
                    "favoriteCount", "commentCount", "useCount", "liked", "favorited", "tags"):
            self.assertIn(key, song)
        self.assertTrue(all(s["reviewStatus"] == "approved" and s["songStatus"] == "published"
                            for s in page["items"]))
        cases = [("&difficulty=easy,hard", lambda s: s["difficulty"] in ("easy", "hard")),
                 ("&favorites=1", lambda s: s["favorited"]),
                 ("&official=1", lambda s: s["authorName"] == "Korrin官方"),
                 ("&q=" + urllib.parse.quote("古典"), lambda s: "古典" in s["tags"])]
        for query, holds in cases:
            with self.subTest(query=query):
                items = self.songs(query)["items"]
                self.assertTrue(items)
                self.assertTrue(all(holds(s) for s in items))
        plays = [s["useCount"] for s in self.songs("&sort=plays")["items"]]
        self.assertEqual(plays, sorted(plays, reverse=True))
        self.assertEqual(self.songs("&q=" + urllib.parse.quote("%_"))["total"], 0)

    def test_one_song_its_midi_and_its_play_count(self):
        song = self.songs()["items"][0]
        answer = self.server.site("GET", "/api/harmonica/" + song["songId"], token=self.dev)
        self.assertEqual(answer.json["data"]["title"], song["title"])
        missing = self.server.site("GET", "/api/harmonica/ffffffffffffffffffffffff", token=self.dev)
        self.assertEqual((missing.status, missing.json["message"]), (404, "曲谱不存在"))
        midi = self.server.site("GET", f"/api/harmonica/{song['songId']}/midi", token=self.dev)
        self.assertEqual(midi.status, 200)
        self.assertTrue(midi.body.startswith(b"MThd"))
        self.assertEqual(self.server.site("GET", "/api/harmonica/ffffffffffffffffffffffff/midi", token=self.dev).status, 404)
        play = self.server.site("POST", f"/api/harmonica/{song['songId']}/play", token=self.dev).json
        self.assertEqual(play["useCount"], song["useCount"] + 1)

    def test_my_uploads_show_every_review_state_that_others_cannot_open(self):
        mine = self.server.site("GET", "/api/harmonica/mine?page=1&limit=20", token=self.dev).json["data"]
        states = {(s["reviewStatus"], s["songStatus"]) for s in mine["items"]}
        for state in [("pending", "published"), ("rejected", "published"), ("approved", "revoked")]:
            self.assertIn(state, states)
        pending = next(s for s in mine["items"] if s["reviewStatus"] == "pending")
        self.assertEqual(self.server.site("GET", "/api/harmonica/" + pending["songId"], token=self.demo).status, 404)
        self.assertEqual(self.server.site("GET", "/api/harmonica/" + pending["songId"], token=self.dev).status, 200)

    def test_like_and_favourite_toggle_and_are_refused_to_a_restricted_account(self):
        song = self.songs()["items"][1]["songId"]
        for path, flag, count in [("/api/harmonica/like", "liked", "likeCount"),
                                  ("/api/harmonica/favorite", "favorited", "favoriteCount")]:
            with self.subTest(path=path):
                first = self.server.site("POST", path, {"songId": song}, token=self.demo).json
                second = self.server.site("POST", path, {"songId": song}, token=self.demo).json
                self.assertNotEqual(first[flag], second[flag])
                self.assertEqual(abs(first[count] - second[count]), 1)
                # The list the liker reads (asked twice, so a kept answer exists) follows each toggle.
                for _ in range(2):
                    self.songs(token=self.demo)
                    third = self.server.site("POST", path, {"songId": song}, token=self.demo).json
                    listed = next(s for s in self.songs(token=self.demo)["items"] if s["songId"] == song)
                    self.assertEqual((listed[flag], listed[count]), (third[flag], third[count]))
                muted = self.server.site("POST", path, {"songId": song}, token=self.server.token("muted"))
                self.assertEqual((muted.status, muted.json["message"]), (403, "你的社交功能已被限制"))
                self.assertEqual(self.server.site("POST", path, {"songId": "nope"}, token=self.demo).status, 404)

    def comments(self, query):
        answer = self.server.site("GET", "/api/harmonica/comment?" + query, token=self.dev)
        self.assertEqual(answer.status, 200, answer.body)
        return answer.json["data"]

    def test_comments_page_reply_and_delete_with_their_replies(self):
        song = self.songs("&q=" + urllib.parse.quote("欢乐颂"))["items"][0]["songId"]
        page = self.comments(f"songId={song}&page=1&limit=10")
        self.assertEqual(len(page["list"]), 10)
        self.assertGreater(page["totalCount"], 10)
        top = next(c for c in page["list"] if c["replyCount"])
        self.assertEqual((len(top["replies"]), top["replyCount"]), (3, 5))
        self.assertEqual(len(self.comments(f"songId={song}&parentId={top['id']}&page=1&limit=50")["list"]), 5)
        own_pending = [c for c in page["list"] if c["status"] == "pending"]
        self.assertTrue(own_pending and own_pending[0]["user_id"] == DEV_SSID)

        posted = self.server.site("POST", "/api/harmonica/comment",
                                  {"songId": song, "content": "  新评论  ", "parentId": None}, token=self.dev).json["data"]
        self.assertEqual((posted["content"], posted["user_id"], posted["parentId"]), ("新评论", DEV_SSID, None))
        reply = self.server.site("POST", "/api/harmonica/comment",
                                 {"songId": song, "content": "回复", "parentId": posted["id"]}, token=self.demo).json["data"]
        deeper = self.server.site("POST", "/api/harmonica/comment",
                                  {"songId": song, "content": "再回复", "parentId": reply["id"],
                                   "replyToCommentId": reply["id"]}, token=self.dev).json["data"]
        self.assertEqual((deeper["parentId"], deeper["replyToNickname"]), (posted["id"], "演示用户"))
        for content, status in [("", 400), ("字" * 501, 400)]:
            self.assertEqual(self.server.site("POST", "/api/harmonica/comment", {"songId": song, "content": content},
                                              token=self.dev).status, status)

        other_song = next(s["songId"] for s in self.songs()["items"] if s["songId"] != song)
        for song_id, status in [(song, 200), (other_song, 404)]:
            listed = self.server.site("GET", f"/api/harmonica/comment?songId={song_id}&parentId={posted['id']}",
                                      token=self.dev)
            self.assertEqual(listed.status, status, "replies are listed only under their own song")

        foreign = self.server.site("DELETE", f"/api/harmonica/comment/{posted['id']}", token=self.demo)
        self.assertEqual(foreign.status, 403)
        self.assertEqual(self.server.site("DELETE", f"/api/harmonica/comment/{reply['id']}", token=self.demo).status, 200)
        self.assertEqual(self.server.site("DELETE", f"/api/harmonica/comment/{deeper['id']}", token=self.dev).status, 404)
        self.assertEqual(self.server.site("DELETE", f"/api/harmonica/comment/{posted['id']}", token=self.dev).status, 200)
        self.assertNotIn(posted["id"], [c["id"] for c in self.comments(f"songId={song}&page=1&limit=10")["list"]])

    def test_an_upload_is_pending_until_reviewed_then_public(self):
        cover = self.server.call("pic", "GET", "/avatars/demo.webp").body
        body, headers = multipart([("title", "测试上传"), ("description", "说明"), ("tags", "测试, 新歌")],
                                  [("file", "a.mid", "audio/midi", tiny_midi()), ("cover", "c.webp", "image/webp", cover)])
        answer = self.server.site("POST", "/api/harmonica/upload", token=self.demo, data=body, headers=headers)
        self.assertEqual(answer.status, 200, answer.body)
        upload = answer.json
        self.assertEqual((upload["success"], upload["status"]), (True, "pending"))
        song_id = upload["songId"]
        mine = self.server.site("GET", "/api/harmonica/mine?page=1", token=self.demo).json["data"]["items"]
        self.assertEqual(next(s for s in mine if s["songId"] == song_id)["reviewStatus"], "pending")
        query = "&q=" + urllib.parse.quote("测试上传")
        self.assertEqual(self.songs(query)["total"], 0)
        self.server.hook("review", {"songId": song_id})
        found = self.songs(query)["items"]
        self.assertEqual([s["songId"] for s in found], [song_id])
        self.assertEqual(found[0]["tags"], ["测试", "新歌"])
        self.assertTrue(self.server.call("pic", "GET", urllib.parse.urlparse(found[0]["coverUrl"]).path).body == cover)

        for fields, files, status in [([("title", "x")], [("file", "a.mid", "audio/midi", b"RIFF0000")], 400),
                                      ([("title", " ")], [("file", "a.mid", "audio/midi", tiny_midi())], 400),
                                      ([("title", "x")], [], 400)]:
            body, headers = multipart(fields, files)
            self.assertEqual(self.server.site("POST", "/api/harmonica/upload", token=self.demo, data=body,
                                              headers=headers).status, status)

        body, headers = multipart([], [("cover", "c.webp", "image/webp", cover)])
        own = self.server.site("POST", f"/api/harmonica/{song_id}/cover", token=self.demo, data=body, headers=headers)
        self.assertEqual(own.status, 200)
        for url, status in [(found[0]["coverUrl"], 404), (own.json["data"]["coverUrl"], 200)]:
            self.assertEqual(self.server.call("pic", "GET", urllib.parse.urlparse(url).path).status, status,
                             "the replaced cover is removed")
        foreign = self.server.site("POST", f"/api/harmonica/{song_id}/cover", token=self.dev, data=body, headers=headers)
        self.assertEqual(foreign.status, 403)

    def test_the_autoplay_consent_is_kept_per_account(self):
        self.assertFalse(self.server.site("GET", "/api/harmonica/autoplay-consent", token=self.demo).json["data"]["accepted"])
        self.server.site("POST", "/api/harmonica/autoplay-consent", {"accepted": True}, token=self.demo)
        self.assertTrue(self.server.site("GET", "/api/harmonica/autoplay-consent", token=self.demo).json["data"]["accepted"])
        self.assertFalse(self.server.site("GET", "/api/harmonica/autoplay-consent", token=self.dev).json["data"]["accepted"])


class RecordAndHomeTest(ServerCase):
    def query(self, token, name, mode=1):
        return self.server.site("POST", "/api/achievement/query", {"username": name, "mode": mode}, token=token)

    def follow(self, token, bid):
        statuses, refunds = [], 0
        for _ in range(6):
            data = self.server.site("GET", "/api/achievement/status/" + bid, token=token).json["data"]
            statuses.append(data["status"])
            refunds += data["refunded_now"]
        return statuses, refunds

    def test_seeded_names_end_in_each_terminal_status_and_pass_and_timeout_refund_once(self):
        token = self.server.token("korrin-dev")
        for outcome, refunded in [("completed", 0), ("nmerr", 0), ("pass", 1), ("timeout", 1)]:
            with self.subTest(outcome=outcome):
                before = self.server.site("GET", "/api/points/balance", token=token).json["data"]
                started = self.query(token, "Demo-" + outcome, 2).json["data"]
                self.assertRegex(started["business_id"], r"^\d{32}$")
                self.assertEqual(started["status"], "pending")
                statuses, refunds = self.follow(token, started["business_id"])
                self.assertEqual(statuses[:3], ["pending", "processing", outcome])
                self.assertEqual(set(statuses[2:]), {outcome})
                self.assertEqual(refunds, refunded)
                after = self.server.site("GET", "/api/points/balance", token=token).json["data"]
                spent = (before["free_remaining"] - after["free_remaining"]) + (before["balance"] - after["balance"])
                self.assertEqual(spent, 1 - refunded)
                record = self.server.site("GET", "/api/achievement/data/" + started["business_id"], token=token)
                if outcome == "completed":
                    game = record.json["data"]["game_data"]
                    self.assertEqual(record.json["data"]["mode"], 2)
                    for key in ("metadata", "economy", "season_data", "ability_radar", "combat", "cooperation",
                                "vehicle", "bomb", "recent_battles"):
                        self.assertIn(key, game)
                else:
                    self.assertEqual(record.status, 404)

    def test_query_refusals(self):
        guest = self.server.token("guest")
        first = self.query(guest, "Demo-completed").json["data"]
        busy = self.query(guest, "Demo-nmerr")
        self.assertEqual((busy.status, busy.json["code"]), (409, "IN_PROGRESS"))
        self.follow(guest, first["business_id"])
        for _ in range(4):
            self.follow(guest, self.query(guest, "Demo-nmerr").json["data"]["business_id"])
        broke = self.query(guest, "Demo-nmerr")
        self.assertEqual((broke.status, broke.json["code"]), (402, "INSUFFICIENT_POINTS"))
        scope = self.query(self.server.token("muted"), "Demo-nmerr")
        self.assertEqual((scope.status, scope.json["error"]), (403, "insufficient_scope"))
        for name, mode in [("", 1), ("名" * 33, 1), ("x", 4)]:
            self.assertEqual(self.query(guest, name, mode).status, 400)
        other = self.server.site("GET", "/api/achievement/status/" + first["business_id"], token=self.server.token("demo"))
        self.assertEqual(other.status, 404)

    def test_home_cards_pictures_and_pages(self):
        fair = self.server.site("GET", "/api/home/weekly-fair").json["data"]
        self.assertTrue(fair["timeRange"])
        profit = self.server.site("GET", "/api/home/profit-recommend").json["data"]
        avatars = self.server.site("GET", "/api/wiki/hero-avatars").json["data"]
        pictures = ([i["pic"] for i in fair["items"]] + [i["prePic"] for i in fair["items"]] +
                    [s["imageUrl"] for s in profit["byProfit"] + profit["byProfitPerHour"]] + list(avatars.values()))
        self.assertEqual(len(fair["items"]), 6)
        for url in pictures:
            with self.subTest(url=url):
                answer = self.server.call("pic", "GET", urllib.parse.urlparse(url).path)
                self.assertEqual(answer.headers["Content-Type"], "image/webp")
                self.assertEqual(answer.body[:4] + answer.body[8:12], b"RIFFWEBP")
        icons = ["RankIcon_None", "MP_RankIcon_None", "MajorRank_None"]
        icons += [p + t for p in ("RankIcon", "MP_RankIcon") for t in
                  ("1_Bronze", "2_Silver", "3_Gold", "4_Platinum", "5_Diamond", "6_Master", "7_Legend")]
        icons += [f"MajorRank_{n}" for n in (1, 2, 3, 4, 5, 7, 8, 9)]
        self.assertEqual(len(icons), 25)  # every icon the rank tables name
        for icon in icons:
            self.assertEqual(self.server.site("GET", f"/RankIcon/{icon}.webp").headers["Content-Type"], "image/webp")
        for path in ("/auth/settings/profile", "/chi/jishi", "/chi/profitRank"):
            self.assertTrue(self.server.site("GET", path).headers["Content-Type"].startswith("text/html"))
        missing = self.server.site("GET", "/api/nothing")
        self.assertEqual((missing.status, missing.json["success"]), (404, False))


class DeskAndOriginsTest(ServerCase):
    def test_wishes_lists_support_submission_and_notices(self):
        dev, demo = self.server.token("korrin-dev", "desk"), self.server.token("demo", "desk")
        lists = {}
        for name in ("", "/completed", "/mine"):
            answer = self.server.desk("GET", f"/api/harmonica/wishes{name}?page=1&limit=20", token=dev).json["data"]
            lists[name] = answer["items"]
            self.assertEqual(answer["page"], 1)
        self.assertTrue(all(w["status"] == "open" for w in lists[""]))
        self.assertTrue(all(w["status"] == "completed" and "songId" in w for w in lists["/completed"]))
        self.assertEqual({w["status"] for w in lists["/mine"]}, {"pending", "open", "completed", "rejected"})
        self.assertTrue(next(w for w in lists["/mine"] if w["status"] == "rejected")["reviewReason"])
        song = lists["/completed"][0]["songId"]
        self.assertEqual(self.server.site("GET", "/api/harmonica/" + song, token=self.server.token()).status, 200)

        foreign = next(w for w in lists[""] if not w["mine"] and not w["plused"])
        plused = self.server.desk("POST", f"/api/harmonica/wishes/{foreign['id']}/plus", token=dev).json["data"]
        self.assertEqual((plused["plused"], plused["plusCount"]), (True, foreign["plusCount"] + 1))
        self.assertEqual(self.server.desk("POST", f"/api/harmonica/wishes/{foreign['id']}/plus", token=dev).status, 409)
        own = next(w for w in lists[""] if w["mine"])
        self.assertEqual(self.server.desk("POST", f"/api/harmonica/wishes/{own['id']}/plus", token=dev).status, 409)

        created = self.server.desk("POST", "/api/harmonica/wishes", {"title": " 新心愿 ", "author": "", "remark": ""},
                                   token=demo).json["data"]
        self.assertEqual((created["title"], created["status"], created["mine"]), ("新心愿", "pending", True))
        self.assertEqual(self.server.desk("POST", "/api/harmonica/wishes", {"title": ""}, token=demo).status, 400)
        self.assertEqual(len(self.server.desk("GET", "/api/harmonica/wishes/mine?q=" + urllib.parse.quote("新心"),
                                              token=demo).json["data"]["items"]), 1)

        self.assertGreater(self.server.desk("GET", "/api/harmonica/wishes/unread", token=dev).json["data"]["count"], 0)
        self.server.desk("POST", "/api/harmonica/wishes/notices/read", token=dev)
        self.assertEqual(self.server.desk("GET", "/api/harmonica/wishes/unread", token=dev).json["data"]["count"], 0)
        self.assertUnauthorized(self.server.desk("GET", "/api/harmonica/wishes?page=1"))

    def test_reports_probe_and_versions(self):
        desk = self.server.token("demo", "desk")
        report = {"appVersion": "0.3.5", "logs": [{"level": "warn", "message": "x", "count": 1, "lastAt": "t"}],
                  "device": {}}
        self.assertEqual(self.server.desk("POST", "/api/client/reports", report, token=desk).json["success"], True)
        self.assertEqual(self.server.desk("POST", "/api/client/reports", report).json["success"], True)
        kept = self.server.call("desk", "GET", "/__dev/reports").json["data"]
        self.assertEqual([(r["userId"] is None, r["logCount"], json.loads(r["body"])) for r in kept],
                         [(False, 1, report), (True, 1, report)])
        big = json.dumps({"appVersion": "0.3.5", "logs": [], "device": {"pad": "x" * (16 * 1024 * 1024)}}).encode()
        too_big = self.server.desk("POST", "/api/client/reports", token=desk, data=big,
                                   headers={"Content-Type": "application/json"})
        self.assertEqual((too_big.status, too_big.json["success"]), (413, False))
        self.assertTrue(too_big.json["message"])

        probe = self.server.desk("GET", "/api/account/probe", token=desk).json
        self.assertEqual(probe["localUser"]["ssid"], "10000002")
        self.assertNotIn(desk, json.dumps(probe))

        check = self.server.desk("GET", "/api/client/version/check?version=0.3.5").json["data"]
        latest = self.server.desk("GET", "/api/client/version/latest").json["data"]
        self.assertEqual((check["allowed"], check["latest"]["version"], latest["version"]), (True, "0.3.6", "0.3.6"))
        download = self.server.call("download", "GET", urllib.parse.urlparse(latest["downloadUrl"]).path)
        self.assertTrue(latest["downloadUrl"].startswith("https://127.0.0.1:"))
        self.assertEqual(int(download.headers["Content-Length"]), latest["size"])
        self.assertEqual(hashlib.sha256(download.body).hexdigest(), latest["sha256"])
        self.server.hook("latest", {"version": "9.0.0", "minVersion": "0.4"})
        check = self.server.desk("GET", "/api/client/version/check?version=0.3.5").json["data"]
        self.assertEqual((check["allowed"], check["latest"]["version"]), (False, "9.0.0"))

    def test_a_seed_without_an_installer_offers_no_newer_version(self):
        server = Server()
        self.addCleanup(server.stop)
        latest = server.desk("GET", "/api/client/version/latest")
        self.assertEqual((latest.status, latest.json["message"]), (404, "暂无版本信息"))
        check = server.desk("GET", "/api/client/version/check?version=0.3.5").json["data"]
        self.assertEqual(check, {"allowed": True, "latest": None})


    def test_an_installer_that_is_not_a_file_is_refused_at_start(self):
        with tempfile.TemporaryDirectory() as folder:
            for installer in (os.path.join(folder, "missing.run"), folder):
                started = subprocess.run([SERVER, "--installer", installer, "--data", os.path.join(folder, "db")],
                                         capture_output=True, text=True, timeout=30)
                self.assertEqual(started.returncode, 2)
                self.assertIn(f"the installer {installer} is not a file", started.stderr)

    def test_cors_on_the_desk_daily_and_picture_origins(self):
        for origin, path in [("desk", "/api/oauth/me"), ("daily", "/daily_pwd/"), ("pic", "/maps/az3.webp")]:
            with self.subTest(origin=origin):
                answer = self.server.call(origin, "GET", path)
                self.assertEqual(answer.headers["Access-Control-Allow-Origin"], "*")
                self.assertEqual(answer.headers["Access-Control-Expose-Headers"], "X-Desk-Token")
                pre = self.server.call(origin, "OPTIONS", path, headers={"Origin": "app://localhost",
                                                                         "Access-Control-Request-Method": "GET"})
                self.assertEqual(pre.status, 204)
                self.assertEqual(pre.headers["Access-Control-Allow-Headers"], "authorization, content-type")
                self.assertEqual(pre.headers["Access-Control-Allow-Methods"], "GET, POST, DELETE")
        self.assertIsNone(self.server.site("GET", "/api/home/weekly-fair").headers["Access-Control-Allow-Origin"])

    def test_daily_passwords_and_their_map_pictures_change_with_the_day(self):
        maps = {"零号大坝": "zero-dam", "长弓溪谷": "longbow-valley", "巴克什": "bakesh", "航天基地": "space-base",
                "潮汐监狱": "tide-prison", "AZ3": "az3"}
        self.server.hook("clock", {"day": "2026-12-14"})
        first = self.server.call("daily", "GET", "/daily_pwd/").json
        self.server.hook("clock", {"day": "2026-12-15"})
        second = self.server.call("daily", "GET", "/daily_pwd/").json
        self.server.hook("clock", {"nowMs": int(time.time() * 1000)})
        self.assertTrue(first["success"])
        self.assertEqual([p["n"] for p in first["passwords"]], list(maps))
        self.assertNotEqual([p["s"] for p in first["passwords"]], [p["s"] for p in second["passwords"]])
        for file in maps.values():
            picture = self.server.call("pic", "GET", f"/maps/{file}.webp")
            self.assertEqual((picture.status, picture.headers["Content-Type"]), (200, "image/webp"))
        self.assertEqual(self.server.call("pic", "GET", "/maps/none.webp").status, 404)

    def test_faults_and_counters(self):
        self.server.hook("counters/reset")
        raw = lambda path: self.server.call("site", "GET", path)
        cases = [
            ({"path": "/api/home/weekly-fair", "status": 503}, lambda a: a.status == 503),
            ({"path": "/api/home/weekly-fair", "badUtf8": True}, lambda a: b"\xff\xfe" in a.body),
            ({"path": "/api/home/*", "size": 8 * 1024 * 1024 + 1}, lambda a: len(a.body) == 8 * 1024 * 1024 + 1),
            ({"path": "/api/home/weekly-fair", "redirect": "http://127.0.0.1:1/x"},
             lambda a: a.status == 302 and a.headers["Location"] == "http://127.0.0.1:1/x"),
            ({"path": "/api/home/weekly-fair", "stallMs": 300}, lambda a: a.status == 200),
            ({"path": "/api/home/weekly-fair", "size": 100, "length": "none"},
             lambda a: a.headers["Content-Length"] is None and len(a.body) == 100),
        ]
        for fault, holds in cases:
            with self.subTest(fault=fault):
                self.server.hook("fault", {"origin": "site", **fault})
                started = time.monotonic()
                self.assertTrue(holds(raw("/api/home/weekly-fair")))
                if "stallMs" in fault:
                    self.assertGreaterEqual(time.monotonic() - started, 0.3)
        self.server.hook("fault", {"origin": "site", "path": "/api/home/weekly-fair", "size": 10, "length": "lie"})
        with self.assertRaises(http.client.IncompleteRead):
            raw("/api/home/weekly-fair")
        self.server.hook("fault", {"origin": "site", "path": "/api/home/weekly-fair", "endless": True})
        with self.server.opener.open(self.server.base("site") + "/api/home/weekly-fair", timeout=30) as endless:
            self.assertEqual(len(endless.read(4 * 1024 * 1024)), 4 * 1024 * 1024)
        self.assertEqual(raw("/api/home/weekly-fair").status, 200)
        counters = self.server.call("desk", "GET", "/__dev/counters").json["data"]
        self.assertEqual(counters["site"]["GET /api/home/weekly-fair"], 9)


if __name__ == "__main__":
    SERVER = sys.argv.pop(1)
    unittest.main()
