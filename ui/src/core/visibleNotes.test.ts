import { describe, expect, it } from 'vitest';

import { type EditorNote, noteEnd, sortNotes } from './note';
import { note } from './testNotes';
import type { RollView } from './rollGeometry';
import {
  hitNote,
  isInside,
  longestNote,
  notesAlong,
  notesInBox,
  notesInWindow,
  stretchHandle,
  visibleNotes,
} from './visibleNotes';

const view: RollView = {
  leftTime: 0,
  topPitch: 80,
  pxPerTime: 40,
  rowPx: 18,
  widthPx: 800,
  heightPx: 360,
  window: { low: 48, high: 99 },
};

/** A reproducible pseudo-random score. */
function randomNotes(count: number): EditorNote[] {
  let seed = 7;
  const random = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
  return sortNotes(
    Array.from({ length: count }, (_, i) =>
      note(i, random() * 400, 0.1 + random() * (i % 50 === 0 ? 30 : 2), 40 + Math.floor(random() * 50)),
    ),
  );
}

describe('culling', () => {
  const notes = randomNotes(3000);
  const longest = longestNote(notes);

  it.each([
    [0, 20, 60, 72],
    [100.5, 130, 40, 90],
    [399, 450, 0, 127],
    [50, 50.01, 55, 55],
  ])('finds exactly the notes in beats %d..%d, pitches %d..%d', (from, to, low, high) => {
    const expected = notes.filter((n) => n.t < to && noteEnd(n) > from && n.pitch >= low && n.pitch <= high);
    expect(notesInWindow(notes, longest, from, to, low, high)).toEqual(expected);
  });

  it('gives the view its notes: beats 0..20, rows 60..79', () => {
    const shown = visibleNotes(notes, longest, view);
    expect(shown).toEqual(notes.filter((n) => n.t < 20 && n.pitch >= 60 && n.pitch <= 79));
  });
});

describe('hit test', () => {
  // 40 px a beat; row 79 at y 0..18, row 78 at 18..36
  const notes = [note(1, 0, 2, 79), note(2, 1, 0.25, 79), note(3, 4, 1, 78)];

  it.each([
    ['the body of a note', 20, 9, 'n1', false],
    ['a note drawn over another', 45, 9, 'n2', false],
    ['the right edge of a wide note', 75, 9, 'n1', true],
    ['a narrow note has no resize zone', 49, 9, 'n2', false],
    ['a row without notes', 20, 27, null, false],
    ['the right edge on the next row', 199, 20, 'n3', true],
  ])('%s', (_, x, y, id, isResize) => {
    const hit = hitNote(notes, view, x, y);
    expect(hit ? [hit.note.id, hit.isResize] : [null, false]).toEqual([id, isResize]);
  });

  it.each([
    ['a fast stroke along a row', [0, 9, 300, 9], ['n1', 'n2']],
    ['a diagonal down into the next row', [0, 0, 200, 30], ['n1', 'n2', 'n3']],
    ['a point', [45, 9, 45, 9], ['n2']],
    ['empty rows', [0, 40, 300, 60], []],
  ])('a stroke over %s meets every note on the way', (_, [x0, y0, x1, y1], ids) => {
    expect([...notesAlong(notes, view, x0, y0, x1, y1)].sort()).toEqual(ids);
  });

  it('selects the notes a box touches, drawn either way', () => {
    expect(notesInBox(sortNotes(notes), 2, 3, 0.5, 78.5, 79.2)).toEqual(['n1', 'n2']);
    expect(notesInBox(sortNotes(notes), 2, 4.5, 4.5, 78.2, 78.2)).toEqual(['n3']);
  });

  it('puts the stretch handle 6 px right of a selection of two or more, level with its middle', () => {
    const handle = stretchHandle([notes[0], notes[2]], view)!;
    expect(handle).toEqual({ x: 206, y: 18 - 13, width: 18, height: 26 });
    expect(isInside(handle, 210, 10)).toBe(true);
    expect(stretchHandle([notes[0]], view)).toBeNull();
  });
});
