import { describe, expect, it } from 'vitest';

import {
  compareNotes,
  createNoteIdSource,
  type EditorNote,
  insertSorted,
  normaliseNote,
  type NoteId,
  sortNotes,
} from './note';

const id = (text: string) => text as NoteId;

describe('normaliseNote', () => {
  it.each([
    ['a note in range stays', { t: 1, dur: 2, pitch: 60, velocity: 90 }, { t: 1, dur: 2, pitch: 60, velocity: 90 }],
    [
      'a start before 0 moves to 0',
      { t: -3, dur: 1, pitch: 60, velocity: 90 },
      { t: 0, dur: 1, pitch: 60, velocity: 90 },
    ],
    [
      'a short note lasts 0.04 beats',
      { t: 0, dur: 0.001, pitch: 60, velocity: 90 },
      { t: 0, dur: 0.04, pitch: 60, velocity: 90 },
    ],
    [
      'pitch is rounded and clamped',
      { t: 0, dur: 1, pitch: 128.4, velocity: 90 },
      { t: 0, dur: 1, pitch: 127, velocity: 90 },
    ],
    ['a low pitch clamps to 0', { t: 0, dur: 1, pitch: -5, velocity: 90 }, { t: 0, dur: 1, pitch: 0, velocity: 90 }],
    ['velocity 0 means 100', { t: 0, dur: 1, pitch: 60, velocity: 0 }, { t: 0, dur: 1, pitch: 60, velocity: 100 }],
    ['no velocity means 100', { t: 0, dur: 1, pitch: 60 }, { t: 0, dur: 1, pitch: 60, velocity: 100 }],
    [
      'a small velocity rounds up to 1',
      { t: 0, dur: 1, pitch: 60, velocity: 0.4 },
      { t: 0, dur: 1, pitch: 60, velocity: 1 },
    ],
    ['velocity clamps to 127', { t: 0, dur: 1, pitch: 60, velocity: 300 }, { t: 0, dur: 1, pitch: 60, velocity: 127 }],
    [
      'not-finite fields take their bounds',
      { t: NaN, dur: Infinity, pitch: NaN, velocity: NaN },
      { t: 0, dur: 0.04, pitch: 0, velocity: 100 },
    ],
  ])('%s', (_, fields, expected) => {
    expect(normaliseNote(id('n1'), fields)).toEqual({ id: 'n1', ...expected });
  });
});

describe('note order', () => {
  const note = (name: string, t: number, pitch: number): EditorNote => normaliseNote(id(name), { t, dur: 1, pitch });

  it('sorts by start, then pitch, then id as text', () => {
    const notes = [note('nb', 1, 60), note('na', 1, 60), note('n9', 0, 70), note('n1', 1, 50)];
    expect(sortNotes(notes).map((n) => n.id)).toEqual(['n9', 'n1', 'na', 'nb']);
  });

  it('inserts at the place the sort would give', () => {
    const notes = sortNotes([note('n1', 0, 60), note('n2', 2, 60), note('n3', 2, 64), note('n4', 5, 60)]);
    for (const extra of [note('n5', 2, 62), note('n0', 0, 60), note('n6', 9, 1), note('n7', -1, 1)]) {
      expect(insertSorted(notes, extra)).toEqual(sortNotes([...notes, extra]));
    }
    expect(compareNotes(note('n1', 0, 60), note('n1', 0, 60))).toBe(0);
  });

  it('gives ids "n" and a base-36 counter', () => {
    const next = createNoteIdSource();
    const ids = Array.from({ length: 37 }, next);
    expect([ids[0], ids[9], ids[35], ids[36]]).toEqual(['n1', 'na', 'n10', 'n11']);
  });
});
