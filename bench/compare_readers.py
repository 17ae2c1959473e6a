#!/usr/bin/python3
"""Times our read + note extraction against other MIDI readers on one generated file, and the
peak memory of `korrin-cli extract` on a large one; prints both as tables. Run by
scripts/bench-compare, which builds the programs and generates the files first.

Every reader is timed inside its own process (warm-up, then the median of several iterations),
so interpreter and program start-up do not count. The rounds alternate the readers, so a busy
machine slows them alike; the figure of each reader is the median over the rounds."""
import argparse
import json
import pathlib
import re
import statistics
import subprocess

BENCH = pathlib.Path(__file__).resolve().parent
NOTE_RECORD_BYTES = 24  # one ExtractedNote: two doubles, two bytes, padded to 8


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


def compare_speed(build, score, rounds):
    entries = readers(build, score)
    runs = {name: [] for name, _, _ in entries}
    counts = {}
    for r in range(rounds):
        for name, command, _ in entries:
            result = timed(command)
            runs[name].append(result["median_ms"])
            counts[name] = result.get("notes", result.get("count"))
        print(f"  round {r + 1}/{rounds}: " +
              ", ".join(f"{name.split()[0]} {runs[name][-1]:.1f} ms" for name, _, _ in entries),
              flush=True)
    ours = statistics.median(runs[entries[0][0]])
    print(f"\nRead + extraction of {score} ({pathlib.Path(score).stat().st_size} bytes), "
          f"median of {rounds} runs, each the median of its in-process iterations:\n")
    print(f"{'reader':36} {'median ms':>10} {'items':>9} {'ours faster':>12} {'target':>8}  result")
    missed = 0
    for name, _, target in entries:
        ms = statistics.median(runs[name])
        ratio = ms / ours
        verdict = "" if target is None else ("met" if ratio >= target else "MISSED")
        missed += verdict == "MISSED"
        print(f"{name:36} {ms:10.2f} {counts[name]:9} {ratio:11.1f}x "
              f"{'' if target is None else f'>={target}x':>8}  {verdict}")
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
