#!/usr/bin/python3
"""time_mido.py FILE [ITERATIONS]: times mido reading a file already in memory, inside this
process and after a warm-up, so start-up does not count. Prints {"median_ms":x,"cpu_ms":c,
"count":n} with the median CPU time of an iteration and the number of messages read."""
import io
import json
import statistics
import sys
import time

import mido


def read(data):
    midi = mido.MidiFile(file=io.BytesIO(data))
    return sum(len(track) for track in midi.tracks)


def main():
    if len(sys.argv) < 2:
        sys.exit("usage: time_mido.py FILE [ITERATIONS]")
    iterations = max(1, int(sys.argv[2])) if len(sys.argv) > 2 else 5
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    count = read(data)
    times, cpu = [], []
    for _ in range(iterations):
        t0, c0 = time.perf_counter(), time.process_time()
        count = read(data)
        times.append((time.perf_counter() - t0) * 1000)
        cpu.append((time.process_time() - c0) * 1000)
    print(json.dumps({"median_ms": statistics.median_low(times),
                      "cpu_ms": statistics.median_low(cpu), "count": count}))


if __name__ == "__main__":
    main()
