#!/usr/bin/env python3
"""Renders the pages' instrument samples from Debian's FluidR3 GM SoundFont.

Writes ui/public/harmonica-notes/Harmonica_<name>.ogg (MIDI 60..97) and
ui/public/piano-notes/<name><octave>.mp3 (MIDI 21..108), each with the font's licence notice.
Run it by hand after changing a setting here and commit what it writes; the build only embeds
the files. Needs: fluidsynth fluid-soundfont-gm vorbis-tools lame sox.

Usage: tools/render_samples.py [--jobs N] [--out DIR]
"""
import argparse
import concurrent.futures
import os
import re
import subprocess
import sys
import struct
import tempfile

FONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
FONT_COPYRIGHT = "/usr/share/doc/fluid-soundfont-gm/copyright"
RATE = 44100
VELOCITY = 100
# One common gain per set puts its loudest peak here, so a few notes sounding at once in the
# editor stay below full scale.
SET_PEAK_DB = -9.0
# Fixed so that rendering again writes identical Ogg files.
OGG_SERIAL = 20_260_697

HARMONICA_NAMES = ["C", "Cs", "D", "Ds", "E", "F", "Fs", "G", "Gs", "A", "As", "B"]
PIANO_NAMES = ["C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"]


class Instrument:
    def __init__(self, folder, program, pitches, hold_s, tail_s, name, trim, encode):
        self.folder = folder
        self.program = program
        self.pitches = pitches
        self.hold_s = hold_s
        self.tail_s = tail_s
        self.name = name
        self.trim = trim
        self.encode = encode


def harmonica_name(pitch):
    return f"Harmonica_{HARMONICA_NAMES[pitch % 12]}{pitch // 12 - 1}.ogg"


def piano_name(pitch):
    return f"{PIANO_NAMES[pitch % 12]}{pitch // 12 - 1}.mp3"


def encode_ogg(wav, out):
    run(["oggenc", "-Q", "-q", "4", "-s", str(OGG_SERIAL), "-o", out, wav])


def encode_mp3(wav, out):
    run(["lame", "--quiet", "--preset", "standard", wav, out])


# The harmonica sustains as a steady loop: keep 4 s of it and no release, so the editor's loop
# window (the last 0.4 s) lies in the sustain. The piano decays: keep it to -70 dB.
HARMONICA = Instrument("harmonica-notes", 22, range(60, 98), 4.3, 0.2, harmonica_name,
                       ["silence", "1", "0", "-60d", "trim", "0", "4.0", "fade", "t", "0", "0", "0.01"],
                       encode_ogg)
PIANO = Instrument("piano-notes", 0, range(21, 109), 3.0, 2.0, piano_name,
                   ["silence", "1", "0", "-60d", "reverse", "silence", "1", "0", "-70d", "reverse"],
                   encode_mp3)


def run(command):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)


def variable_length(value):
    out = [value & 0x7F]
    while value > 0x7F:
        value >>= 7
        out.insert(0, 0x80 | (value & 0x7F))
    return bytes(out)


def write_note_midi(path, instrument, pitch):
    """One note held for the instrument's hold time, at 120 bpm and 480 ticks a beat (960 ticks a
    second). The font's harmonica stops at key 96, so 97 is key 96 bent up a semitone (the bend
    range is the default two semitones: +4096 of 8192)."""
    key, bend = (96, 8192 + 4096) if instrument is HARMONICA and pitch == 97 else (pitch, 8192)
    events = (bytes([0x00, 0xC0, instrument.program, 0x00, 0xE0, bend & 0x7F, bend >> 7,
                     0x00, 0x90, key, VELOCITY])
              + variable_length(round(instrument.hold_s * 960)) + bytes([0x80, key, 0])
              + variable_length(round(instrument.tail_s * 960)) + bytes([0xFF, 0x2F, 0x00]))
    with open(path, "wb") as file:
        file.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480))
        file.write(b"MTrk" + struct.pack(">I", len(events)) + events)


def render_trimmed(work, instrument, pitch):
    """A mono, trimmed WAV of one note at the synthesiser's own level."""
    stem = os.path.join(work, f"{instrument.folder}-{pitch}")
    write_note_midi(stem + ".mid", instrument, pitch)
    run(["fluidsynth", "-ni", "-q", "-R", "0", "-C", "0", "-g", "1.0", "-r", str(RATE), "-O", "s16",
         "-T", "wav", "-F", stem + "-raw.wav", FONT, stem + ".mid"])
    run(["sox", "-R", stem + "-raw.wav", "-c", "1", stem + ".wav", "remix", "-"] + instrument.trim)
    return stem + ".wav"


def peak_db(wav):
    stats = subprocess.run(["sox", wav, "-n", "stats"], check=True, capture_output=True, text=True).stderr
    return float(re.search(r"Pk lev dB\s+(-?[\d.]+|-inf)", stats).group(1))


def finish(instrument, wav, gain_db, out):
    leveled = wav[:-4] + "-leveled.wav"
    run(["sox", "-R", wav, "-b", "16", leveled, "gain", f"{gain_db:.2f}"])
    instrument.encode(leveled, out + ".tmp")
    os.replace(out + ".tmp", out)


def render_set(pool, work, out_dir, instrument):
    folder = os.path.join(out_dir, instrument.folder)
    os.makedirs(folder, exist_ok=True)
    wavs = list(pool.map(lambda p: render_trimmed(work, instrument, p), instrument.pitches))
    gain_db = SET_PEAK_DB - max(peak_db(w) for w in wavs)
    outs = [os.path.join(folder, instrument.name(p)) for p in instrument.pitches]
    list(pool.map(lambda pair: finish(instrument, pair[0], gain_db, pair[1]), zip(wavs, outs)))
    with open(FONT_COPYRIGHT, encoding="utf-8") as source:
        notice = source.read()
    with open(os.path.join(folder, "NOTICE.txt"), "w", encoding="utf-8") as file:
        file.write("These samples were rendered from the FluidR3 GM SoundFont (FluidR3_GM.sf2,\n"
                   "Debian package fluid-soundfont-gm) by tools/render_samples.py.\n"
                   "The SoundFont's copyright and licence follow.\n\n" + notice)
    print(f"{instrument.folder}: {len(outs)} files, gain {gain_db:+.2f} dB", file=sys.stderr)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--out", default=os.path.join(os.path.dirname(__file__), "..", "ui", "public"))
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="korrin-samples-") as work, \
            concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for instrument in (HARMONICA, PIANO):
            render_set(pool, work, args.out, instrument)


if __name__ == "__main__":
    main()
