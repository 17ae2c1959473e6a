import { describe, expect, it } from 'vitest';

import { createNoteIdSource, type NoteId } from './note';
import {
  arrowStep,
  copyNotes,
  deleteNotes,
  dragNotes,
  glueSelection,
  pencilNote,
  quantizeNotes,
  resizeNotes,
  sliceNotes,
  stretchNotes,
} from './noteOps';
import { gridBeats } from './snap';
import { ids, note, rows, scoreOf } from './testNotes';

const SIXTEENTH = { grid: gridBeats(16) };
const FREE = { grid: null };
const newIds = () => {
  const next = createNoteIdSource();
  return () => `x${next().slice(1)}` as NoteId;
};

describe('pencil', () => {
  it.each([
    ['on the 1/16 grid', 1.37, SIXTEENTH, 0.5, { t: 1.25, dur: 0.5 }],
    ['rounding up to the next line', 1.4, SIXTEENTH, 0.25, { t: 1.5, dur: 0.25 }],
    ['never before 0', -0.3, SIXTEENTH, 0.25, { t: 0, dur: 0.25 }],
    ['where the pointer is without snapping', 1.37, FREE, 0.01, { t: 1.37, dur: 0.04 }],
  ])('places a note %s with the last used length', (_, beat, snap, length, expected) => {
    expect(pencilNote(beat, 64, snap, length)).toEqual({ ...expected, pitch: 64, velocity: 100 });
  });
});

describe('moving', () => {
  const chord = scoreOf([note(1, 1, 1, 60), note(2, 1, 1, 64), note(3, 4, 1, 120)], [1, 2]);

  it.each([
    [
      'by the snapped offset',
      { dt: 0.6, dp: 2.2 },
      [
        ['n1', 1.5, 62],
        ['n2', 1.5, 66],
      ],
    ],
    [
      'stopping the group at time 0',
      { dt: -3, dp: 0 },
      [
        ['n1', 0, 60],
        ['n2', 0, 64],
      ],
    ],
    [
      'stopping the group at pitch 127',
      { dt: 0, dp: 70 },
      [
        ['n1', 1, 123],
        ['n2', 1, 127],
      ],
    ],
    [
      'stopping the group at pitch 0',
      { dt: 0, dp: -70 },
      [
        ['n1', 1, 0],
        ['n2', 1, 4],
      ],
    ],
  ])('drags %s', (_, offset, expected) => {
    const moved = dragNotes(chord, chord.selection, { ...offset, isShift: false, isCtrl: false }, { grid: 0.5 });
    expect(moved.notes.filter((n) => chord.selection.has(n.id)).map((n) => [n.id, n.t, n.pitch])).toEqual(expected);
  });

  it.each([
    ['Shift locks the pitch', true, false, [2, 60]],
    ['Ctrl locks the time', false, true, [1, 63]],
    ['Shift and Ctrl put it back', true, true, [1, 60]],
  ])('%s', (_, isShift, isCtrl, [t, pitch]) => {
    const one = scoreOf([note(1, 1, 1, 60)], [1]);
    const moved = dragNotes(one, one.selection, { dt: 1, dp: 3, isShift, isCtrl }, SIXTEENTH);
    expect([moved.notes[0].t, moved.notes[0].pitch]).toEqual([t, pitch]);
  });

  it.each([
    ['left past 0', 'ArrowLeft', true, scoreOf([note(1, 0.5, 1, 60), note(2, 3, 1, 64)], [1, 2])],
    ['up past 127', 'ArrowUp', true, scoreOf([note(1, 0, 1, 120), note(2, 0, 1, 60)], [1, 2])],
    ['down past 0', 'ArrowDown', false, scoreOf([note(1, 0, 1, 0), note(2, 0, 1, 60)], [1, 2])],
  ] as const)('an arrow step %s moves no note', (_, key, isShift, score) => {
    expect(arrowStep(score, key, isShift, 0.25, true)).toBe(score);
  });

  it.each([
    ['right one grid step', 'ArrowRight', false, true, [1.25, 60]],
    ['right four steps', 'ArrowRight', true, true, [2, 60]],
    ['up a semitone', 'ArrowUp', false, true, [1, 61]],
    ['down an octave', 'ArrowDown', true, true, [1, 48]],
  ] as const)('an arrow moves the selection %s', (_, key, isShift, isSnapOn, [t, pitch]) => {
    const score = scoreOf([note(1, 1, 1, 60), note(2, 5, 1, 70)], [1]);
    const moved = arrowStep(score, key, isShift, 0.25, isSnapOn);
    expect(moved.notes.find((n) => n.id === 'n1')).toMatchObject({ t, pitch });
    expect(moved.notes.find((n) => n.id === 'n2')).toMatchObject({ t: 5, pitch: 70 });
  });

  it('steps an off-grid selection onto the grid only with snapping on', () => {
    const score = scoreOf([note(1, 1.1, 1, 60)], [1]);
    expect(arrowStep(score, 'ArrowRight', false, 0.25, true).notes[0].t).toBeCloseTo(1.25);
    expect(arrowStep(score, 'ArrowRight', false, 0.25, false).notes[0].t).toBeCloseTo(1.35);
  });

  it('copies under new ids and selects the copies', () => {
    const copied = copyNotes(chord, chord.selection, newIds());
    expect(copied.notes).toHaveLength(5);
    expect([...copied.selection].sort()).toEqual(['x1', 'x2']);
  });
});

describe('resize and stretch', () => {
  it.each([
    ['adds the snapped movement to the snapped length', 1.1, 0.6, SIXTEENTH, 1.5],
    ['keeps at least one grid step', 1, -5, SIXTEENTH, 0.25],
    ['keeps at least 0.04 beats without snapping', 1, -5, FREE, 0.04],
    ['follows the pointer without snapping', 1.1, 0.33, FREE, 1.43],
  ])('resizing %s', (_, dur, delta, snap, expected) => {
    const score = scoreOf([note(1, 0, dur, 60)], [1]);
    expect(resizeNotes(score, score.selection, delta, snap).notes[0].dur).toBeCloseTo(expected);
  });

  it.each([
    [
      'doubles',
      5,
      [
        ['n1', 1, 2, 60],
        ['n2', 3, 2, 62],
      ],
    ],
    [
      'halves',
      2,
      [
        ['n1', 1, 0.5, 60],
        ['n2', 1.5, 0.5, 62],
      ],
    ],
    [
      'stops at 0.04 beats of span',
      0,
      [
        ['n1', 1, 0.02 * 0.5, 60],
        ['n2', 1.02, 0.02 * 0.5, 62],
      ],
    ],
  ])('stretching %s starts and lengths from the first start', (_, pointer, expected) => {
    const score = scoreOf([note(1, 1, 1, 60), note(2, 2, 1, 62)], [1, 2]);
    const stretched = stretchNotes(score, score.selection, pointer, FREE);
    expect(rows(stretched)).toEqual(expected.map(([id, t, dur, p]) => [id, t, Math.max(0.04, dur as number), p]));
  });

  it('stretches nothing for a single note', () => {
    const score = scoreOf([note(1, 1, 1, 60)], [1]);
    expect(stretchNotes(score, score.selection, 4, FREE)).toBe(score);
  });
});

describe('slicing', () => {
  const one = scoreOf([note(1, 0, 1, 60)]);

  it.each([
    [
      'a vertical line in the middle',
      0.5,
      0.5,
      [
        ['n1', 0, 0.5, 60],
        ['x1', 0.5, 0.5, 60],
      ],
    ],
    [
      'a slanted line at the middle of its stretch inside',
      0.2,
      0.8,
      [
        ['n1', 0, 0.4, 60],
        ['x1', 0.4, 0.6, 60],
      ],
    ],
    ['0.02 beats from the start: nothing', 0.02, 0.02, [['n1', 0, 1, 60]]],
    ['0.03 beats before the end: nothing', 0.97, 0.97, [['n1', 0, 1, 60]]],
  ])('%s', (_, fromBeat, toBeat, expected) => {
    const sliced = sliceNotes(one, { beat: fromBeat, pitch: 61 }, { beat: toBeat, pitch: 59.5 }, FREE, newIds());
    expect(rows(sliced)).toEqual(expected);
  });

  it('cuts on the grid and leaves notes the line misses', () => {
    const score = scoreOf([note(1, 0, 2, 60), note(2, 0, 2, 72)]);
    const sliced = sliceNotes(score, { beat: 0.9, pitch: 62 }, { beat: 0.9, pitch: 59 }, SIXTEENTH, newIds());
    expect(rows(sliced)).toEqual([
      ['n1', 0, 1, 60],
      ['n2', 0, 2, 72],
      ['x1', 1, 1, 60],
    ]);
    expect(sliced.notes[2].velocity).toBe(100);
  });
});

describe('glue', () => {
  it.each([
    ['touching notes become one', [note(1, 0, 1, 60), note(2, 1, 1, 60)], [1, 2], [['n1', 0, 2, 60]], ['n1']],
    [
      'a gap of 0.01 keeps them apart',
      [note(1, 0, 1, 60), note(2, 1.01, 1, 60)],
      [1, 2],
      [
        ['n1', 0, 1, 60],
        ['n2', 1.01, 1, 60],
      ],
      ['n1', 'n2'],
    ],
    ['an overlap keeps the later end', [note(1, 0, 3, 60), note(2, 1, 1, 60)], [1, 2], [['n1', 0, 3, 60]], ['n1']],
    [
      'a chain of three',
      [note(1, 0, 1, 60), note(2, 1, 1, 60), note(3, 2, 1, 60)],
      [1, 2, 3],
      [['n1', 0, 3, 60]],
      ['n1'],
    ],
    [
      'other pitches stay',
      [note(1, 0, 1, 60), note(2, 1, 1, 62)],
      [1, 2],
      [
        ['n1', 0, 1, 60],
        ['n2', 1, 1, 62],
      ],
      ['n1', 'n2'],
    ],
    [
      'unselected notes stay',
      [note(1, 0, 1, 60), note(2, 1, 1, 60)],
      [1],
      [
        ['n1', 0, 1, 60],
        ['n2', 1, 1, 60],
      ],
      ['n1'],
    ],
  ])('%s', (_, notes, selected, expected, selection) => {
    const glued = glueSelection(scoreOf(notes, selected));
    expect(rows(glued)).toEqual(expected);
    expect([...glued.selection].sort()).toEqual(selection);
  });
});

describe('quantize and delete', () => {
  it.each([
    [
      'every note without a selection',
      [],
      [
        ['n1', 0.25, 0.25, 60],
        ['n2', 1, 0.75, 62],
      ],
    ],
    [
      'only the selection',
      [2],
      [
        ['n1', 0.3, 0.05, 60],
        ['n2', 1, 0.75, 62],
      ],
    ],
  ])('quantizes %s', (_, selected, expected) => {
    const score = scoreOf([note(1, 0.3, 0.05, 60), note(2, 1.1, 0.6, 62)], selected);
    expect(rows(quantizeNotes(score, 0.25))).toEqual(expected);
  });

  it('deletes the given notes and prunes the selection', () => {
    const score = scoreOf([note(1, 0, 1, 60), note(2, 1, 1, 62)], [1, 2]);
    const left = deleteNotes(score, ids(1));
    expect(rows(left)).toEqual([['n2', 1, 1, 62]]);
    expect([...left.selection]).toEqual(['n2']);
    expect(deleteNotes(score, ids(9))).toBe(score);
  });
});
