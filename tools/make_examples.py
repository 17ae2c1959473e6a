#!/usr/bin/python3
"""Writes the bundled example scores in examples/: short public-domain tunes.

  twinkle-twinkle.mid  the folk tune, one track, in the harmonica's range
  ode-to-joy.mid       the choral theme of Beethoven's ninth symphony: a tempo track, the melody
                       and a chord accompaniment below it, slowing down for the last phrase
  frere-jacques.mid    the round for two voices, the second an octave lower and two bars later

Usage: tools/make_examples.py [OUT_DIR]   (default: examples/ of this repository)
The output is deterministic, so regenerating leaves the committed files unchanged.
"""
import pathlib
import sys

import mido

TICKS = 480
C3, G3, C4 = 48, 55, 60
NAMES = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def pitch(name):
    """'E5' -> 76; the octave numbering of the program, C4 = 60."""
    return 12 * (int(name[1:]) + 1) + NAMES[name[0]]


def line(text):
    """'E5 E5 F5:2 .:1' -> [(pitch, beats)...]; '.' is a rest; beats default to 1."""
    notes = []
    for word in text.split():
        name, _, beats = word.partition(":")
        notes.append((None if name == "." else pitch(name), float(beats or 1)))
    return notes


def timed_notes(notes, channel, velocity, start_beat=0.0, legato=0.9):
    """(tick, order, message) triples; notes sound for `legato` of their beats."""
    events, beat = [], start_beat
    for key, beats in notes:
        if key is not None:
            on, off = round(beat * TICKS), round((beat + beats * legato) * TICKS)
            events.append((on, 1, mido.Message("note_on", channel=channel, note=key,
                                               velocity=velocity)))
            events.append((off, 0, mido.Message("note_off", channel=channel, note=key)))
        beat += beats
    return events


def chords(bars, channel, velocity):
    """One bar per chord name: the root held, the triad struck on beats 1 and 3."""
    triads = {"C": (C3, [G3, C4, C4 + 4]), "G": (C3 - 5, [G3, G3 + 4, G3 + 7])}
    events = []
    for bar, name in enumerate(bars):
        root, triad = triads[name]
        events += timed_notes([(root, 4)], channel, velocity, 4 * bar, legato=0.95)
        for half in (0, 2):
            for key in triad:
                events += timed_notes([(key, 2)], channel, velocity - 15, 4 * bar + half)
    return events


def track(name, timed, channel_program=None):
    messages = [mido.MetaMessage("track_name", name=name)]
    if channel_program:
        channel, program = channel_program
        messages.append(mido.Message("program_change", channel=channel, program=program))
    result, now = mido.MidiTrack(messages), 0
    for tick, _, message in sorted(timed, key=lambda e: (e[0], e[1])):
        result.append(message.copy(time=tick - now))
        now = tick
    result.append(mido.MetaMessage("end_of_track", time=0))
    return result


def tempo_track(changes):
    """changes: [(beat, beats per minute)...]"""
    return track("Tempo", [(round(beat * TICKS), 0, mido.MetaMessage(
        "set_tempo", tempo=mido.bpm2tempo(bpm))) for beat, bpm in changes])


def twinkle():
    tune = line("C5 C5 G5 G5 A5 A5 G5:2 F5 F5 E5 E5 D5 D5 C5:2 "
                "G5 G5 F5 F5 E5 E5 D5:2 G5 G5 F5 F5 E5 E5 D5:2 "
                "C5 C5 G5 G5 A5 A5 G5:2 F5 F5 E5 E5 D5 D5 C5:2")
    midi = mido.MidiFile(type=0, ticks_per_beat=TICKS)
    tempo = (0, 0, mido.MetaMessage("set_tempo", tempo=mido.bpm2tempo(100)))
    midi.tracks.append(track("Twinkle Twinkle", [tempo] + timed_notes(tune, 0, 90), (0, 22)))
    return midi


def ode_to_joy():
    a = "E5 E5 F5 G5 G5 F5 E5 D5 C5 C5 D5 E5 "
    tune = line(a + "E5:1.5 D5:0.5 D5:2 " + a + "D5:1.5 C5:0.5 C5:2 "
                "D5 D5 E5 C5 D5 E5:0.5 F5:0.5 E5 C5 D5 E5:0.5 F5:0.5 E5 D5 C5 D5 G4:2 "
                + a + "D5:1.5 C5:0.5 C5:2")
    harmony = "C G C G C G C C G C G G C G C C".split()
    midi = mido.MidiFile(type=1, ticks_per_beat=TICKS)
    # The last phrase broadens, and its final bar slows down further.
    midi.tracks.append(tempo_track([(0, 120), (48, 104), (60, 84)]))
    midi.tracks.append(track("Melody", timed_notes(tune, 0, 100), (0, 22)))
    midi.tracks.append(track("Accompaniment", chords(harmony, 1, 70), (1, 0)))
    return midi


def frere_jacques():
    tune = line("C5 D5 E5 C5 C5 D5 E5 C5 E5 F5 G5:2 E5 F5 G5:2 "
                "G5:0.5 A5:0.5 G5:0.5 F5:0.5 E5 C5 G5:0.5 A5:0.5 G5:0.5 F5:0.5 E5 C5 "
                "C5 G4 C5:2 C5 G4 C5:2")
    lower = [(None if key is None else key - 12, beats) for key, beats in tune]
    midi = mido.MidiFile(type=1, ticks_per_beat=TICKS)
    midi.tracks.append(tempo_track([(0, 110)]))
    midi.tracks.append(track("First voice", timed_notes(tune, 0, 95), (0, 22)))
    midi.tracks.append(track("Second voice", timed_notes(lower, 1, 80, start_beat=8), (1, 71)))
    return midi


def main():
    out = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else \
        pathlib.Path(__file__).resolve().parent.parent / "examples"
    out.mkdir(parents=True, exist_ok=True)
    for name, make in [("twinkle-twinkle", twinkle), ("ode-to-joy", ode_to_joy),
                       ("frere-jacques", frere_jacques)]:
        make().save(str(out / f"{name}.mid"))


if __name__ == "__main__":
    main()
