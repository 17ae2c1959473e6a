import { describe, expect, it } from 'vitest';

import { envelope, gapsAfter, keepsVoice, planVoices, voiceGain } from './editorVoices';
import { allNotes, leadLine } from './leadLine';
import { note } from './testNotes';
import { loopPoints } from './voice';

describe('release', () => {
  it.each([
    // gap, note 0..1 s: release r = min(0.02, max(0, gap − 0.004))
    ['a long gap: 0.02 s exponential', 0.12, { releaseFromSec: 1, endSec: 1.02, ramp: 'exponential' }],
    ['a gap of 0.01 s: 0.006 s exponential', 0.01, { releaseFromSec: 1, endSec: 1.006, ramp: 'exponential' }],
    ['legato: no release, fades 0.008 s before the end', 0, { releaseFromSec: 0.992, endSec: 1, ramp: 'exponential' }],
    ['overlap counts as legato', -0.5, { releaseFromSec: 0.992, endSec: 1, ramp: 'exponential' }],
  ])('%s', (_, gap, expected) => {
    const shape = envelope(0, 1, gap);
    expect(shape.startSec).toBe(0);
    expect(shape.ramp).toBe(expected.ramp);
    expect(shape.releaseFromSec).toBeCloseTo(expected.releaseFromSec, 9);
    expect(shape.endSec).toBeCloseTo(expected.endSec, 9);
  });

  it.each([
    [
      'a 0.03 s note fades over 0.15 × its length',
      0.03,
      0,
      { releaseFromSec: 0.0255, endSec: 0.03, ramp: 'exponential' },
    ],
    ['a 0.005 s note has no room: linear to 0.008 s', 0.005, 0, { releaseFromSec: 0, endSec: 0.008, ramp: 'linear' }],
    [
      'a 0.003 s note before a gap: linear to its release end',
      0.003,
      1,
      { releaseFromSec: 0, endSec: 0.023, ramp: 'linear' },
    ],
  ])('%s', (_, length, gap, expected) => {
    const shape = envelope(0, length, gap);
    expect(shape.ramp).toBe(expected.ramp);
    expect(shape.releaseFromSec).toBeCloseTo(expected.releaseFromSec, 9);
    expect(shape.endSec).toBeCloseTo(expected.endSec, 9);
  });

  it('measures the gap to the next start after each note, none for the last', () => {
    expect(gapsAfter(allNotes([note(1, 0, 1, 60), note(2, 0, 2, 64), note(3, 3, 1, 60)]))).toEqual([2, 1, null]);
  });
});

describe('loop points', () => {
  it.each([
    ['a 4 s sample under a 10 s note loops its last 0.4 s', 4, 10, { loopStartSec: 3.585, loopEndSec: 3.985 }],
    ['a 1 s sample loops a quarter of it', 1, 2, { loopStartSec: 0.73875, loopEndSec: 0.985 }],
    ['a sample of 0.3 s never loops', 0.3, 5, null],
    ['a note only 0.02 s longer than the sample does not loop', 1, 1.02, null],
    ['a note shorter than the sample does not loop', 4, 2, null],
  ])('%s', (_, sample, length, expected) => {
    const points = loopPoints(sample, length);
    if (expected === null) expect(points).toBeNull();
    else {
      expect(points!.loopStartSec).toBeCloseTo(expected.loopStartSec, 9);
      expect(points!.loopEndSec).toBeCloseTo(expected.loopEndSec, 9);
    }
  });
});

describe('planning voices', () => {
  it('places notes from a position on the audio clock, the note under way at once', () => {
    // 120 bpm: 2 beats a second
    const segments = allNotes([note(1, 0, 1, 60), note(2, 1, 2, 62, 127), note(3, 4, 1, 64)]);
    const plan = planVoices(segments, 1.5, 10, 2);
    expect(plan.map((v) => [v.segment.note.id, v.pitch, v.startSec, v.endSec])).toEqual([
      ['n2', 62, 10, 10 + 0.75 + 0.02],
      ['n3', 64, 11.25, 11.75 + 0.02],
    ]);
    expect(plan[0].gain).toBe(1);
    expect(voiceGain(127)).toBe(1);
    expect(voiceGain(0)).toBeCloseTo(0.4);
  });

  it('plays a lead chord as its top note only', () => {
    const plan = planVoices(leadLine([note(1, 0, 1, 60), note(2, 0, 1, 67)]), 0, 0, 2);
    expect(plan.map((v) => v.segment.note.pitch)).toEqual([67]);
  });
});

describe('rescheduling', () => {
  const segment = allNotes([note(1, 2, 2, 60)])[0];

  it.each([
    ['a voice sounding through the position stays', 9.5, 10, 3, true],
    ['a voice starting within 0.012 s stays', 10.011, 10, 3, true],
    ['a voice starting later is started anew', 10.02, 10, 3, false],
    ['a voice whose note ends at the position goes', 9.5, 10, 4, false],
  ])('%s', (_, startSec, nowSec, position, kept) => {
    expect(keepsVoice(startSec, segment, nowSec, position)).toBe(kept);
  });
});
