#!/usr/bin/env python3
"""Two korrin-servers on one PostgreSQL behind haproxy (scripts/cluster): what is written through one
server is what the other answers at once, the races stay exact across both, and a server killed
during a load run costs no request made after it and no acknowledged write."""
import json
import os
import random
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import server_test  # noqa: E402  (the same client as the single-server tests)

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SERVER = ""


class Endpoint(server_test.Server):
    """A server (or the balancer) of the cluster, spoken to like a single server."""

    def __init__(self, ports, tls_dir):
        self.ports = ports
        self.tls = server_test.ssl.create_default_context(cafile=os.path.join(tls_dir, "cert.pem"))
        self.opener = server_test.urllib.request.build_opener(
            server_test.NoRedirect, server_test.urllib.request.HTTPSHandler(context=self.tls))


class Cluster:
    def __init__(self, servers=2):
        self.dir = tempfile.mkdtemp(prefix="korrin-cluster-test-")
        port = random.randrange(20000, 38000, 100)
        self.process = subprocess.Popen(
            [os.path.join(ROOT, "scripts", "cluster"), "--servers", str(servers), "--port", str(port),
             "--dir", self.dir, "--server", SERVER, "--threads", "16",
             "--", "--test-hooks", "--review-seconds", "0"],
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, start_new_session=True)
        state = os.path.join(self.dir, "cluster.json")
        deadline = time.monotonic() + 240
        while not os.path.exists(state):
            if self.process.poll() is not None or time.monotonic() > deadline:
                self.process.send_signal(signal.SIGTERM)
                errors = self.process.communicate(timeout=60)[1].decode(errors="replace")
                raise RuntimeError("the cluster did not start: " + errors)
            time.sleep(0.1)
        with open(state) as f:
            self.state = json.load(f)
        tls = os.path.join(self.dir, "tls")
        self.servers = [Endpoint(s["ports"], tls) for s in self.state["servers"]]
        self.balancer = Endpoint(self.state["balancer"]["ports"], tls)

    def kill_server(self, index):
        os.kill(self.state["servers"][index]["pid"], signal.SIGKILL)

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            self.process.wait(timeout=60)
        self.process.stderr.close()
        subprocess.run(["rm", "-rf", self.dir], check=False)


def in_threads(count, work):
    """Runs work(i) for i in range(count) at once; returns the results in order."""
    results = [None] * count
    errors = []

    def run(i):
        try:
            results[i] = work(i)
        except Exception as e:  # noqa: BLE001 (reported below)
            errors.append(e)

    threads = [threading.Thread(target=run, args=(i,)) for i in range(count)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    if errors:
        raise errors[0]
    return results


class TwoServerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.cluster = Cluster(2)
        cls.a, cls.b = cls.cluster.servers

    @classmethod
    def tearDownClass(cls):
        cls.cluster.stop()

    def songs(self, server, token, query=""):
        answer = server.site("GET", "/api/harmonica/songs/paged?page=1&limit=50" + query, token=token)
        self.assertEqual(answer.status, 200, answer.body)
        return answer.json["data"]

    def test_a_change_through_one_server_is_seen_through_the_other_at_once(self):
        demo = self.a.token("demo")
        song = self.songs(self.b, demo)["items"][3]["songId"]
        for _ in range(2):  # the second list through b may come from its kept answers
            listed = next(s for s in self.songs(self.b, demo)["items"] if s["songId"] == song)
        liked = self.a.site("POST", "/api/harmonica/like", {"songId": song}, token=demo).json
        seen = next(s for s in self.songs(self.b, demo)["items"] if s["songId"] == song)
        self.assertEqual((seen["liked"], seen["likeCount"]), (liked["liked"], liked["likeCount"]))
        self.assertNotEqual(seen["liked"], listed["liked"])

        comments = f"/api/harmonica/comment?songId={song}&page=1&limit=50"
        before = self.b.site("GET", comments, token=demo).json["data"]["totalCount"]
        posted = self.a.site("POST", "/api/harmonica/comment", {"songId": song, "content": "两台都看得到"}, token=demo)
        self.assertEqual(posted.status, 200, posted.body)
        after = self.b.site("GET", comments, token=demo).json["data"]
        self.assertEqual(after["totalCount"], before + 1)
        self.assertIn("两台都看得到", [c["content"] for c in after["list"]])

        body, headers = server_test.multipart([("title", "集群上传")],
                                              [("file", "a.mid", "audio/midi", server_test.tiny_midi())])
        upload = self.a.site("POST", "/api/harmonica/upload", token=demo, data=body, headers=headers).json
        query = "&q=" + urllib.parse.quote("集群上传")
        self.assertEqual(self.songs(self.b, demo, query)["total"], 0)
        self.a.hook("review", {"songId": upload["songId"]})
        self.assertEqual([s["songId"] for s in self.songs(self.b, demo, query)["items"]], [upload["songId"]])

        desk = self.a.token("guest", "desk")
        self.assertEqual(self.b.desk("GET", "/api/oauth/me", token=desk).status, 200)
        self.assertEqual(self.a.desk("POST", "/api/oauth/logout", token=desk).status, 200)
        self.assertEqual(self.b.desk("GET", "/api/oauth/me", token=desk).status, 401)

    def test_races_are_exact_across_both_servers(self):
        servers = (self.a, self.b)
        tokens = in_threads(50, lambda i: servers[i % 2].hook(
            "token", {"account": f"liker{i}", "kind": "site", "create": True})["data"]["token"])
        song = self.songs(self.a, tokens[0])["items"][5]["songId"]
        before = self.songs(self.a, tokens[0])["items"][5]["likeCount"]
        answers = in_threads(50, lambda i: servers[i % 2].site(
            "POST", "/api/harmonica/like", {"songId": song}, token=tokens[i]))
        self.assertTrue(all(a.status == 200 and a.json["liked"] for a in answers))
        for server in servers:
            listed = next(s for s in self.songs(server, tokens[0])["items"] if s["songId"] == song)
            self.assertEqual(listed["likeCount"], before + 50)

        desk = self.a.token("guest", "desk")
        wishes = self.a.desk("GET", "/api/harmonica/wishes?page=1&limit=50", token=desk).json["data"]["items"]
        wish = next(w for w in wishes if not w["mine"] and not w["plused"])
        plus = in_threads(10, lambda i: servers[i % 2].desk(
            "POST", f"/api/harmonica/wishes/{wish['id']}/plus", token=desk).status)
        self.assertEqual(sorted(plus), [200] + [409] * 9)

        site = self.a.token("korrin-dev")
        started = in_threads(10, lambda i: servers[i % 2].site(
            "POST", "/api/achievement/query", {"username": "Korrin战神", "mode": 1}, token=site).json)
        self.assertEqual(sum(1 for s in started if s.get("success")), 1, started)

        # A desk token in its last half is renewed once, whichever servers see it at once.
        old = self.a.token("demo", "desk")
        for server in servers:
            server.hook("clock", {"advanceMs": 16 * 86_400_000})
        try:
            renewed = in_threads(8, lambda i: servers[i % 2].desk("GET", "/api/oauth/me", token=old))
            self.assertTrue(all(r.status == 200 for r in renewed))
            self.assertEqual(sum(1 for r in renewed if r.headers["X-Desk-Token"]), 1)
        finally:
            for server in servers:
                server.hook("clock", {"advanceMs": -16 * 86_400_000})


class FailoverTest(unittest.TestCase):
    def test_a_server_killed_during_a_load_run_costs_no_later_request_and_no_acknowledged_write(self):
        cluster = Cluster(2)
        try:
            front = cluster.balancer
            token = cluster.servers[0].token("demo")
            song = front.site("GET", "/api/harmonica/songs/paged?page=1&limit=5", token=token).json["data"]["items"][0]
            killed_at = []
            acknowledged = []
            failures_after_kill = []
            served_after_kill = []
            stop = time.monotonic() + 6

            def client(i):
                while time.monotonic() < stop:
                    sent = time.monotonic()
                    try:
                        if i % 2:
                            answer = front.site("POST", f"/api/harmonica/{song['songId']}/play", token=token)
                            ok = answer.status == 200
                            if ok:
                                acknowledged.append(answer.json["useCount"])
                        else:
                            ok = front.site("GET", "/api/harmonica/songs/paged?page=1&limit=20",
                                            token=token).status == 200
                    except OSError:
                        ok = False
                    if killed_at and sent > killed_at[0]:
                        (served_after_kill if ok else failures_after_kill).append(i)

            threads = [threading.Thread(target=client, args=(i,)) for i in range(8)]
            for t in threads:
                t.start()
            time.sleep(2)
            killed_at.append(time.monotonic())
            cluster.kill_server(1)
            for t in threads:
                t.join()
            self.assertEqual(failures_after_kill, [])
            self.assertGreater(len(served_after_kill), 50)
            self.assertGreater(len(acknowledged), 20)
            final = front.site("GET", "/api/harmonica/" + song["songId"], token=token).json["data"]
            # Every acknowledged play is counted (a play cut off by the kill may be counted too).
            self.assertGreaterEqual(final["useCount"], song["useCount"] + len(acknowledged))
            self.assertEqual(len(set(acknowledged)), len(acknowledged), "each play got its own count")
        finally:
            cluster.stop()


if __name__ == "__main__":
    SERVER = sys.argv.pop(1)
    unittest.main()
