#!/usr/bin/python3
"""time_mido.py FILE [ITERATIONS]: times mido reading a file already in memory, inside this
process and after a warm-up, so start-up does not count. Prints {"median_ms":x,"count":n} with
the number of messages read."""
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
    times = []
    for _ in range(iterations):
        t0 = time.perf_counter()
        count = read(data)
        times.append((time.perf_counter() - t0) * 1000)
    print(json.dumps({"median_ms": statistics.median_low(times), "count": count}))


if __name__ == "__main__":
    main()
