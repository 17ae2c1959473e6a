#!/usr/bin/env python3
"""korrin-cli's contract: results on stdout with exit 0, the error text alone on one line of
stderr with exit 1, bad usage exit 2, and no output file left behind by a failed export; every
subcommand listed by one program that itself maps no library beyond the C and C++ runtimes,
handing invoke and play to korrin-cli-desktop beside it."""
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile

# What korrin-cli may map: the C and C++ runtimes, and the sanitizers' in their build.
RUNTIME_LIBRARIES = ("libstdc++.so", "libm.so", "libgcc_s.so", "libc.so", "ld-linux",
                     "libasan.so", "libubsan.so")

CLI = sys.argv[1]
EXAMPLE = os.path.join(sys.argv[2], "examples", "ode-to-joy.mid")
failures = []


def run(*args):
    p = subprocess.run([CLI, *args], capture_output=True)
    return p.returncode, p.stdout.decode(), p.stderr.decode()


def check(what, condition, detail=""):
    if not condition:
        failures.append(f"{what}: {detail}")


def expect_error(what, args, text, prefix=False):
    code, out, err = run(*args)
    check(what + " exit", code == 1, code)
    check(what + " stdout", out == "", out)
    lines = err.split("\n")
    check(what + " one line", len(lines) == 2 and lines[1] == "", repr(err))
    check(what + " text", lines[0].startswith(text) if prefix else lines[0] == text, repr(err))


def smf(track_events):
    track = bytes(track_events) + b"\x00\xff\x2f\x00"
    return b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480) + b"MTrk" + struct.pack(">I", len(track)) + track


with tempfile.TemporaryDirectory() as tmp:
    def path(name, content=None):
        p = os.path.join(tmp, name)
        if content is not None:
            with open(p, "wb") as f:
                f.write(content)
        return p

    riff = path("riff.mid", b"RIFF\x00\x00\x00\x00WAVE")
    drums = path("drums.mid", smf([0x00, 0x99, 36, 100, 0x60, 0x89, 36, 0]))
    tiny = path("tiny.mid", smf([0x00, 0x90, 60, 100, 0x83, 0x60, 0x80, 60, 0]))

    code, out, _ = run("extract", tiny)
    check("extract", code == 0 and out ==
          '{"notes":[{"start":0,"end":0.5,"pitch":60,"velocity":100,"track":0,"channel":1}]}\n', out)
    code, out, _ = run("schedule", tiny, "--frame-rate", "0")
    check("schedule without the frame rule", code == 0 and out ==
          '{"events":[{"start":0,"duration":0.5,"hold":0.5,"slot":1,"buttons":[0]}],"total":0.5}\n', out)
    # The frame rule at the game's 60 frames per second: the left button a frame ahead of C4.
    gap = 1 / 60 + 0.003
    code, out, _ = run("schedule", tiny)
    plan = json.loads(out) if code == 0 else {}
    check("schedule", [(round(i["t"], 9), i["input"], i.get("slot", i.get("button")), i.get("after"))
                       for i in plan.get("inputs", [])] ==
          [(0, "button_down", 0, None), (round(gap, 9), "key_down", 1, 0),
           (round(gap + 0.5, 9), "key_up", 1, 1)], out)
    check("schedule prediction", plan.get("frameRate") == 60 and plan.get("prediction", {}).get("lost") == 0
          and plan["prediction"]["notes"] == 1, out)
    code, out, _ = run("schedule", tiny, "--no-frame-rule", "--frame-rate", "30", "--speed", "1.5")
    plan = json.loads(out) if code == 0 else {}
    check("schedule predicted without the rule", list(plan) == ["events", "total", "frameRate", "speed", "prediction"]
          and plan["prediction"]["frameRate"] == 30 and plan["speed"] == 1.5, out)
    expect_error("bad frame rate", ["schedule", tiny, "--frame-rate", "-1"], "游戏帧率无效")

    code, out, _ = run("tracks", EXAMPLE)
    tracks = json.loads(out)["tracks"] if code == 0 else []
    check("tracks", [t["name"] for t in tracks] == ["Melody", "Accompaniment"] and
          list(tracks[0]) == ["index", "track", "channel", "name", "program", "notes", "low", "high",
                              "percussion", "playsByDefault"], out)
    code, out, _ = run("notes", EXAMPLE, "--tracks", "0")
    check("notes of one track", code == 0 and len(json.loads(out)["notes"]) == tracks[0]["notes"], out[:200])
    for args, index in ((["extract", EXAMPLE, "--tracks", "2"], "2"),
                        (["preview", EXAMPLE, "--tracks", "0,x"], "x"),
                        (["schedule", EXAMPLE, "--tracks=-1"], "-1")):
        expect_error("bad track " + args[0], args, "音轨编号无效: " + index)
    expect_error("no track", ["extract", EXAMPLE, "--tracks", ""], "请至少选择一个音轨")

    code, out, _ = run("suggest", EXAMPLE, "--count", "3", "--speed", "1.5")
    suggested = json.loads(out) if code == 0 else {}
    check("suggest", suggested.get("speed") == 1.5 and len(suggested.get("arrangements", [])) == 3 and
          [a["cost"] for a in suggested["arrangements"]] == sorted(a["cost"] for a in suggested["arrangements"]),
          out)
    code, out, _ = run("analyze", EXAMPLE)
    analysis = json.loads(out)
    check("analyze", code == 0 and list(analysis) == ["duration_ms", "bpm"], out)
    code, out, _ = run("preview", EXAMPLE, "--melody", "--bass", "50")
    check("preview keys", code == 0 and list(json.loads(out)["notes"][0]) ==
          ["t", "dur", "name", "hold", "fade", "pitch"], out[:200])

    expect_error("missing file", ["extract", path("none.mid")], "读取文件失败: No such file or directory")
    expect_error("riff extract", ["extract", riff], "MIDI 解析失败: ", prefix=True)
    expect_error("riff analyze", ["analyze", riff], "不是有效的 MIDI 文件")
    expect_error("riff import", ["editor-import", riff], "不是有效的 MIDI 文件")
    expect_error("drums schedule", ["schedule", drums], "曲谱没有可演奏的音符")
    expect_error("drums preview", ["preview", drums], "曲谱没有可预览的音符")
    gap = path("gap.mid", smf([0x00, 0x90, 60, 100, 0x83, 0x60, 0x80, 60, 0,
                               0xC7, 0x20, 0x90, 62, 100, 0x83, 0x60, 0x80, 62, 0]))
    expect_error("silent range", ["schedule", gap, "--range-start", "2", "--range-end", "5"],
                 "所选区间没有可演奏的音符")

    for args in (["schedule", tiny, "--transpose", "1.5"], ["extract", tiny, "--bass", "256"],
                 ["notes", tiny, "--bass", "-1"], ["export", tiny], ["frobnicate"], []):
        code, _, _ = run(*args)
        check("usage " + " ".join(args[:1] + args[2:]), code == 2, code)

    out_file = path("out.mid")
    expect_error("export drums", ["export", drums, "-o", out_file], "处理后没有可上传的音符")
    check("no output after failed export", not os.path.exists(out_file))
    expect_error("export a bad track", ["export", EXAMPLE, "--tracks", "7", "-o", out_file], "音轨编号无效: 7")
    check("no output after a bad track", not os.path.exists(out_file))
    code, _, err = run("export", EXAMPLE, "-o", out_file)
    check("export", code == 0 and os.path.exists(out_file), err)
    code, out, _ = run("extract", out_file)
    check("exported file reads back", code == 0 and json.loads(out)["notes"], out[:100])

    notes_json = path("notes.json", b'[{"t":0,"dur":0.25,"pitch":72.4,"velocity":90},{"t":0.5,"dur":0,"pitch":74,"velocity":90}]')
    edited = path("edited.mid")
    expect_error("editor-export nothing", ["editor-export", path("empty.json", b"[]"), "--bpm", "120",
                                           "--title", "x", "-o", edited], "还没有可保存的音符")
    check("no output after failed editor-export", not os.path.exists(edited))
    code, _, err = run("editor-export", notes_json, "--bpm", "120", "--title", " 欢乐颂 ", "-o", edited)
    check("editor-export", code == 0, err)
    code, out, _ = run("editor-import", edited)
    check("editor round trip", code == 0 and json.loads(out) == {
        "notes": [{"t": 0, "dur": 0.25, "pitch": 72, "velocity": 90},
                  {"t": 0.5, "dur": 0.04, "pitch": 74, "velocity": 90}],
        "bpm": 120, "title": "欢乐颂"}, out)

    code, out, _ = run("--help")
    listed = out.split("Subcommands:")[-1].split()
    check("help lists every subcommand", code == 0 and all(c in listed for c in (
        "extract", "notes", "tracks", "analyze", "preview", "schedule", "suggest", "export", "editor-import",
        "editor-export", "invoke", "play")), out)
    needed = subprocess.run(["readelf", "-d", CLI], capture_output=True, text=True, check=True).stdout
    libraries = [line.split("[")[1].rstrip("]") for line in needed.splitlines() if "(NEEDED)" in line]
    # None at all when linked statically; the sanitizer build maps the runtimes.
    check("maps no library beyond the runtimes",
          all(lib.startswith(RUNTIME_LIBRARIES) for lib in libraries), libraries)

    # Handed over: help, usage errors and results come from korrin-cli-desktop unchanged.
    code, out, _ = run("play", "--help")
    check("play help", code == 0 and "--dry-run" in out and "korrin-cli" in out, out)
    code, _, err = run("play")
    check("play usage", code == 2 and "FILE is required" in err, err)
    code, out, _ = run("play", tiny, "--dry-run")
    check("play dry run", code == 0 and '"input":"key_down"' in out, out[:300])
    alone = path("alone")
    os.mkdir(alone)
    shutil.copy(CLI, alone)
    lone_cli = os.path.join(alone, os.path.basename(CLI))
    p = subprocess.run([lone_cli, "invoke", "is_running_as_admin"], capture_output=True, text=True)
    check("without korrin-cli-desktop", p.returncode == 1 and p.stdout == "" and p.stderr ==
          f"korrin-cli: cannot start {alone}/korrin-cli-desktop: No such file or directory\n",
          (p.returncode, p.stderr))

for f in failures:
    print("FAIL", f)
print(f"{0 if failures else 1} passed, {1 if failures else 0} failed")
sys.exit(1 if failures else 0)
