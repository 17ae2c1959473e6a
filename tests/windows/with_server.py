#!/usr/bin/env python3
"""Runs a command beside a seeded korrin-server on loopback:
    with_server.py KORRIN_SERVER COMMAND...
The command finds the site's address in KORRIN_SITE_URL and a signed-in player's site token in
KORRIN_SITE_TOKEN; its exit code is this script's."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request


def main():
    server, command = sys.argv[1], sys.argv[2:]
    folder = tempfile.mkdtemp(prefix="korrin-windows-site-")
    ports_file = os.path.join(folder, "ports.json")
    args = [server, "--data", os.path.join(folder, "db.sqlite"), "--seed", "--test-hooks",
            "--tls-dir", os.path.join(folder, "tls"), "--ports-file", ports_file,
            "--review-seconds", "0"]
    for flag in ("--site-port", "--desk-port", "--daily-port", "--pic-port", "--dl-port"):
        args += [flag, "0"]
    process = subprocess.Popen(args, stderr=subprocess.PIPE)
    try:
        deadline = time.monotonic() + 120
        while not os.path.exists(ports_file):
            if process.poll() is not None or time.monotonic() > deadline:
                sys.exit("korrin-server did not start: " + process.stderr.read().decode())
            time.sleep(0.05)
        with open(ports_file) as f:
            ports = json.load(f)
        hook = urllib.request.Request(f"http://127.0.0.1:{ports['desk']}/__dev/token",
                                      data=json.dumps({"account": "demo", "kind": "site"}).encode(),
                                      headers={"Content-Type": "application/json"}, method="POST")
        with urllib.request.urlopen(hook, timeout=30) as answer:
            token = json.load(answer)["data"]["token"]
        environment = dict(os.environ, KORRIN_SITE_URL=f"http://127.0.0.1:{ports['site']}",
                           KORRIN_SITE_TOKEN=token)
        status = subprocess.run(command, env=environment, timeout=240).returncode
    finally:
        process.terminate()
        process.wait(timeout=60)
        shutil.rmtree(folder)
    sys.exit(status)


if __name__ == "__main__":
    main()
