#!/usr/bin/python3
"""Times our read + note extraction against other MIDI readers on one generated file, the whole
`korrin-cli analyze` process against their in-process parse, and the peak memory of
`korrin-cli extract` on a large file; prints them as tables. Run by scripts/bench-compare, which
builds the programs and generates the files first.

Every reader is timed inside its own process (warm-up, then the median of several iterations),
so interpreter and program start-up do not count; `korrin-cli analyze` is timed as a whole
process, start-up, file reading and output included. The rounds alternate the readers, so a busy
machine slows them alike; the figure of each reader is the median over the rounds. Each reader
also reports its CPU time, which a machine busy with other work lengthens far less than the wall
time, and the tables give the speed-ups on it beside those on the wall time."""
import argparse
import json
import os
import pathlib
import re
import resource
import statistics
import subprocess
import time

BENCH = pathlib.Path(__file__).resolve().parent
NOTE_RECORD_BYTES = 24  # one ExtractedNote: two doubles, two bytes, padded to 8
TARGET_MB_PER_S = 150  # our in-process read + extraction
# Whole-process `korrin-cli analyze` against the in-process parse of these readers.
ANALYZE_TARGETS = {"midi-file parseMidi (bare parse)": 10, "@tonejs/midi new Midi (notes)": 80}
ANALYZE_RUNS = 11


def timed(command):
    out = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    return json.loads(out.strip().splitlines()[-1])


def readers(build, score):
    node = ["node", str(BENCH / "node" / "time_readers.mjs")]
    # (name, command with its in-process iteration count, the speed-up we aim for over it);
    # the slow readers get fewer iterations so that a round stays within a minute or two.
    return [
        ("korrin read + extraction",
         [str(build / "bench" / "read-extract-timer"), score, "21"], None),
        ("midi-file parseMidi (bare parse)", node + ["midi-file", score, "11"], 5),
        ("@tonejs/midi new Midi (notes)", node + ["tonejs", score, "5"], 40),
        ("mido MidiFile (python3-mido)",
         ["/usr/bin/python3", str(BENCH / "python" / "time_mido.py"), score, "5"], 100),
    ]


def children_cpu_ms():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (usage.ru_utime + usage.ru_stime) * 1000


def analyze_process_ms(build, score):
    """The median wall and CPU times of whole `korrin-cli analyze` processes."""
    cli = [str(build / "src" / "cli" / "korrin-cli"), "analyze", score]
    ms, cpu = [], []
    for _ in range(ANALYZE_RUNS):
        t0, c0 = time.perf_counter(), children_cpu_ms()
        subprocess.run(cli, check=True, stdout=subprocess.DEVNULL)
        ms.append((time.perf_counter() - t0) * 1000)
        cpu.append(children_cpu_ms() - c0)
    return statistics.median(ms), statistics.median(cpu)


def compare_speed(build, score, rounds):
    entries = readers(build, score)
    runs = {name: [] for name, _, _ in entries}
    cpu_runs = {name: [] for name, _, _ in entries}
    analyze_runs, analyze_cpu_runs = [], []
    counts = {}
    for r in range(rounds):
        for name, command, _ in entries:
            result = timed(command)
            runs[name].append(result["median_ms"])
            cpu_runs[name].append(result["cpu_ms"])
            counts[name] = result.get("notes", result.get("count"))
        wall, cpu = analyze_process_ms(build, score)
        analyze_runs.append(wall)
        analyze_cpu_runs.append(cpu)
        print(f"  round {r + 1}/{rounds}: " +
              ", ".join(f"{name.split()[0]} {runs[name][-1]:.1f} ms" for name, _, _ in entries) +
              f", korrin-cli analyze {analyze_runs[-1]:.1f} ms", flush=True)
    ours = statistics.median(runs[entries[0][0]])
    cpu = {name: statistics.median(cpu_runs[name]) for name, _, _ in entries}
    ours_cpu = cpu[entries[0][0]]
    size = pathlib.Path(score).stat().st_size
    print(f"\nRead + extraction of {score} ({size} bytes), "
          f"median of {rounds} runs, each the median of its in-process iterations:\n")
    print(f"{'reader':36} {'median ms':>10} {'items':>9} {'ours faster':>12} {'target':>8}  result"
          f"  {'CPU ms':>9} {'on CPU':>7}")
    missed = 0
    for name, _, target in entries:
        ms = statistics.median(runs[name])
        ratio = ms / ours
        verdict = "" if target is None else ("met" if ratio >= target else "MISSED")
        missed += verdict == "MISSED"
        print(f"{name:36} {ms:10.2f} {counts[name]:9} {ratio:11.1f}x "
              f"{'' if target is None else f'>={target}x':>8}  {verdict:6}"
              f"  {cpu[name]:9.2f} {cpu[name] / ours_cpu:6.1f}x")

    mb_per_s = size / 1e6 / (ours / 1000)
    verdict = "met" if mb_per_s >= TARGET_MB_PER_S else "MISSED"
    missed += verdict == "MISSED"
    print(f"\nOur read + extraction: {mb_per_s:.0f} MB/s (target >= {TARGET_MB_PER_S})  {verdict}")
    print(f"  on its CPU time ({ours_cpu:.2f} ms, what a busy machine does not lengthen): "
          f"{size / 1e6 / (ours_cpu / 1000):.0f} MB/s; load average {os.getloadavg()[0]:.2f}")

    analyze = statistics.median(analyze_runs)
    analyze_cpu = statistics.median(analyze_cpu_runs)
    print(f"\nWhole process `korrin-cli analyze`: {analyze:.2f} ms, {size / 1e6 / (analyze / 1000):.0f} "
          f"MB/s (CPU {analyze_cpu:.2f} ms), median of {rounds} rounds of {ANALYZE_RUNS} runs, "
          f"against in-process parses:\n")
    print(f"{'reader':36} {'median ms':>10} {'ours faster':>12} {'target':>8}  result"
          f"  {'CPU ms':>9} {'on CPU':>7}")
    for name, target in ANALYZE_TARGETS.items():
        ratio = statistics.median(runs[name]) / analyze
        verdict = "met" if ratio >= target else "MISSED"
        missed += verdict == "MISSED"
        print(f"{name:36} {statistics.median(runs[name]):10.2f} {ratio:11.1f}x "
              f"{f'>={target}x':>8}  {verdict:6}  {cpu[name]:9.2f} {cpu[name] / analyze_cpu:6.1f}x")
    return missed


def peak_memory(build, score):
    notes = timed([str(build / "bench" / "read-extract-timer"), score, "1"])["notes"]
    cli = build / "src" / "cli" / "korrin-cli"
    with open("/dev/null", "w") as devnull:
        run = subprocess.run(["/usr/bin/time", "-v", str(cli), "extract", score],
                             stdout=devnull, stderr=subprocess.PIPE, text=True, check=True)
    rss_kib = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", run.stderr).group(1))
    rss = rss_kib * 1024
    note_list = notes * NOTE_RECORD_BYTES
    limit = 4 * note_list
    mib = 1024 * 1024
    print(f"\nPeak memory of korrin-cli extract {score}:\n")
    print(f"  notes extracted            {notes}")
    print(f"  note list in memory        {notes} x {NOTE_RECORD_BYTES} B = {note_list / mib:.1f} MiB")
    print(f"  limit, 4x the note list    {limit / mib:.1f} MiB")
    print(f"  peak RSS (/usr/bin/time)   {rss / mib:.1f} MiB = {rss / note_list:.2f}x the note list"
          f"  {'met' if rss < limit else 'MISSED'}")
    return int(rss >= limit)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True, type=pathlib.Path)
    parser.add_argument("--speed-score", required=True)
    parser.add_argument("--memory-score", required=True)
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    missed = compare_speed(args.build, args.speed_score, args.rounds)
    missed += peak_memory(args.build, args.memory_score)
    print(f"\n{missed} target(s) missed" if missed else "\nall targets met")


if __name__ == "__main__":
    main()
