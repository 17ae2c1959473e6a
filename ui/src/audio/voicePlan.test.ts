import { describe, expect, it } from 'vitest';
import type { PreviewNote } from '../bridge';
import { foldToRange, noteName } from '../core/pitch';
import { envelope, planVoices, samplePitch } from './voicePlan';

const note = (t: number, pitch: number, dur = 0.5): PreviewNote => ({
  t,
  dur,
  pitch,
  name: noteName(foldToRange(pitch)),
});

describe('preview voice plan', () => {
  it.each([
    [1.25, 1.25, 0.5],
    [2, 1.44, 0.56],
    [4, 2.88, 1.12],
    [10, 8.6, 1.4],
  ])('a note of %s s is held %s s and fades %s s', (dur, hold, fade) => {
    const result = envelope(dur);
    expect(result.hold).toBeCloseTo(hold);
    expect(result.fade).toBeCloseTo(fade);
  });

  it.each([
    [50, 0, true, 'D4'],
    [50, 3, false, null],
    [72, 3, false, 'Ds5'],
    [96, 1, false, 'Cs7'],
    [96, 2, true, 'D6'],
  ])('pitch %s transposed by %s with fold %s plays %s', (pitch, transpose, fold, name) => {
    const played = samplePitch(note(0, pitch), transpose, fold);
    expect(played === null ? null : noteName(played)).toBe(name);
  });

  it('holds and fades at half speed, skipping notes before the start and at the range end', () => {
    const notes = [note(0, 60), note(1, 62, 2), note(2, 64), note(4, 65)];
    const voices = planVoices(notes, 1, 10, { speed: 0.5, transpose: 0, octaveFold: true, rangeEnd: 4 }, () => true);
    expect(voices.map((v) => v.index)).toEqual([1, 2]);
    expect(voices[0]).toMatchObject({ pitch: 62, startSec: 10, gain: 1, loops: false });
    expect(voices[0].releaseFromSec).toBeCloseTo(10 + 1.44 * 2);
    expect(voices[0].endSec).toBeCloseTo(10 + 2 * 2);
    expect(voices[1].startSec).toBeCloseTo(12);
  });

  it('leaves out kept voices and samples that are not loaded', () => {
    const notes = [note(0, 60), note(0.5, 61), note(1, 62)];
    const voices = planVoices(
      notes,
      0,
      0,
      { speed: 1, transpose: 0, octaveFold: true, rangeEnd: 10 },
      (pitch) => pitch !== 61,
      new Set([0]),
    );
    expect(voices.map((v) => v.index)).toEqual([2]);
  });
});
