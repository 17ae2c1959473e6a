#!/usr/bin/python3
"""Writes the fuzzer's seed corpus: small MIDI files byte by byte, valid ones that reach every
path of the score pipeline and malformed ones that reach every rejection of the reader.

Usage: tools/make_fuzz_corpus.py [OUT_DIR]   (default: fuzz/corpus beside this script's repo)
"""
import pathlib
import struct
import sys


def vlq(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, 0x80 | (value & 0x7F))
        value >>= 7
    return bytes(out)


def header(fmt, ntracks, division, length=6, extra=b""):
    return b"MThd" + struct.pack(">IHHH", length, fmt, ntracks, division) + extra


def chunk(tag, data, length=None):
    return tag + struct.pack(">I", len(data) if length is None else length) + data


def track(*events, end=True):
    data = b"".join(events)
    if end:
        data += b"\x00\xff\x2f\x00"
    return chunk(b"MTrk", data)


def ev(delta, *raw):
    return vlq(delta) + bytes(raw)


def meta(delta, kind, payload):
    return vlq(delta) + bytes([0xFF, kind]) + vlq(len(payload)) + payload


def tempo(delta, us):
    return meta(delta, 0x51, us.to_bytes(3, "big"))


def smf(fmt, division, *tracks):
    return header(fmt, len(tracks), division) + b"".join(tracks)


CORPUS = {
    # One track, note-ons sharing one status byte; velocity 0 closes a note.
    "running-status.mid": smf(0, 480, track(
        ev(0, 0x90, 60, 100), ev(0, 64, 90), ev(0, 67, 80),
        ev(480, 60, 0), ev(0, 64, 0), ev(0, 67, 0),
        ev(0, 72, 70), ev(240, 72, 0))),
    # A tempo track and two note tracks with the same key and channel overlapping.
    "several-tracks.mid": smf(1, 96,
        track(tempo(0, 600000), meta(0, 0x03, b"Tempo")),
        track(ev(0, 0x90, 62, 80), ev(96, 0x80, 62, 0), ev(0, 0x90, 74, 80), ev(96, 0x80, 74, 0)),
        track(ev(48, 0x90, 62, 60), ev(96, 0x80, 62, 0), ev(0, 0x91, 50, 60), ev(192, 0x81, 50, 0))),
    # Tempo changes in two tracks, one of them 0, which counts as 1.
    "tempo-changes.mid": smf(1, 480,
        track(tempo(0, 500000), tempo(480, 250000), tempo(960, 0), tempo(1, 1000000)),
        track(ev(480, 0x90, 65, 90), ev(480, 0x80, 65, 0), ev(480, 0x90, 67, 90),
              ev(480, 0x80, 67, 0), ev(10, 0x90, 69, 90), ev(100, 0x80, 69, 0))),
    # Sysex, escape, text and track-name events, with running status carried across them.
    "sysex-and-meta.mid": smf(0, 120, track(
        meta(0, 0x03, b"Melody \xe6\x9b\xb2"), ev(0, 0xF0, 5, 0x7E, 0x7F, 9, 1, 0xF7),
        ev(0, 0x90, 60, 100), meta(10, 0x01, b"text"), ev(10, 60, 0),
        ev(0, 0xF7, 2, 0xF3, 1), ev(5, 62, 50), ev(120, 0x80, 62, 64))),
    # Same-key overlaps, a re-strike, a stray note-off, a hanging note, percussion and the
    # channel messages extraction ignores (program change, pressure, pitch bend, controller).
    "overlap-and-hanging.mid": smf(0, 480, track(
        ev(0, 0xC0, 22), ev(0, 0x90, 60, 100), ev(480, 0x90, 60, 90), ev(480, 0x80, 60, 0),
        ev(480, 0x80, 60, 0), ev(0, 0x80, 61, 0), ev(0, 0x90, 70, 80), ev(0, 0x80, 70, 0),
        ev(0, 0x90, 70, 80), ev(0, 0xD0, 40), ev(0, 0xE0, 0, 64), ev(0, 0xB0, 7, 100),
        ev(0, 0x99, 36, 127), ev(120, 0x89, 36, 0), ev(0, 0x90, 80, 20))),
    # Chords for clustering: one within 18 ms, one wider, pitches outside the harmonica range.
    "chords.mid": smf(0, 1000, track(
        tempo(0, 1000000), ev(0, 0x90, 60, 90), ev(10, 0x90, 64, 90), ev(0, 0x90, 67, 80),
        ev(500, 0x80, 60, 0), ev(0, 0x80, 64, 0), ev(0, 0x80, 67, 0),
        ev(0, 0x90, 20, 90), ev(31, 0x90, 110, 90), ev(0, 0x90, 127, 1),
        ev(400, 0x80, 20, 0), ev(0, 0x80, 110, 0), ev(0, 0x80, 127, 0), ev(0, 0x90, 0, 5),
        ev(3, 0x80, 0, 0))),
    # Deltas of the largest size, so the running tick saturates.
    "huge-deltas.mid": smf(0, 1, track(
        ev(0, 0x90, 60, 1), ev(0x0FFFFFFF, 0x80, 60, 0), *[ev(0x0FFFFFFF, 0x90, 61 + i, 1)
                                                          for i in range(20)])),
    # Unusual but accepted: a longer header, an unknown chunk, a track without end-of-track,
    # bytes after an end-of-track and a track count that does not match.
    "unusual-layout.mid": header(1, 7, 240, 8, b"\x00\x00") + chunk(b"XFIH", b"\x01\x02\x03")
        + track(ev(0, 0x90, 72, 64), ev(240, 0x80, 72, 64), end=False)
        + chunk(b"MTrk", ev(0, 0x90, 74, 64) + b"\x00\xff\x2f\x00" + b"\x00\x90\x76"),
    "empty-track.mid": smf(0, 480, track(end=False)),
    "percussion-only.mid": smf(0, 480, track(ev(0, 0x99, 38, 100), ev(240, 0x89, 38, 0))),
    "smpte-division.mid": smf(0, 0xE728, track(ev(0, 0x90, 60, 100), ev(40, 0x80, 60, 0))),
    "zero-ticks.mid": smf(0, 0, track(ev(0, 0x90, 60, 100), ev(40, 0x80, 60, 0))),
    # Malformed: each one trips one rejection of the reader.
    "truncated-header.mid": b"MThd\x00\x00\x00\x06\x00\x00",
    "short-header.mid": header(0, 1, 480, 4)[:12] + track(ev(0, 0x90, 60, 1)),
    "chunk-past-end.mid": header(0, 1, 480) + chunk(b"MTrk", ev(0, 0x90, 60, 100), 400),
    "truncated-chunk-header.mid": smf(0, 480, track(ev(0, 0x90, 60, 100))) + b"MTr",
    "event-cut-off.mid": smf(0, 480, track(ev(0, 0x90, 60), end=False)),
    "data-without-status.mid": smf(0, 480, track(ev(0, 60, 100))),
    "status-for-data.mid": smf(0, 480, track(ev(0, 0x90, 0x90, 100))),
    "long-vlq.mid": smf(0, 480, track(b"\x81\x80\x80\x80\x00\x90\x3c\x40")),
    "meta-past-track.mid": smf(0, 480, track(b"\x00\xff\x01\x7f" + b"abc", end=False)),
    "bad-tempo-length.mid": smf(0, 480, track(meta(0, 0x51, b"\x07\xa1"))),
    "system-common-status.mid": smf(0, 480, track(ev(0, 0xF2, 0, 0))),
    "riff.mid": b"RIFF\x24\x00\x00\x00RMIDdata",
}


def main():
    out = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else \
        pathlib.Path(__file__).resolve().parent.parent / "fuzz" / "corpus"
    out.mkdir(parents=True, exist_ok=True)
    for name, data in CORPUS.items():
        (out / name).write_bytes(data)


if __name__ == "__main__":
    main()
