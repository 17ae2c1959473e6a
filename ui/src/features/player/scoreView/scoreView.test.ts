import { describe, expect, it } from 'vitest';
import type { ScoreNote } from '../../../bridge';
import { fillRows, markCounts, pitchSpan, showNotes, visibleRange } from './displayNotes';
import { drawView } from './draw';
import { zoomAround, zoomBounds } from './zoom';

const n = (t: number, pitch: number, dur = 0.5, velocity = 90): ScoreNote => ({ t, dur, pitch, velocity });
const plain = { transpose: 0, octaveFold: true, bass: 0 };

describe('score view notes', () => {
  it('draws the highest note of a chord solid and the others as ghosts', () => {
    const shown = showNotes([n(0, 60), n(0.01, 64), n(0.02, 67), n(1, 62)], [], plain);
    expect(shown.notes.map((note) => [note.sourcePitch, note.kind])).toEqual([
      [60, 'ghost'],
      [64, 'ghost'],
      [67, 'solid'],
      [62, 'solid'],
    ]);
  });

  it.each([
    [true, 0, [62]],
    [false, 0, []],
    [false, 12, [62]],
  ])('pitch 50 with fold %s and transpose %s is drawn at %j', (octaveFold, transpose, pitches) => {
    expect(showNotes([n(0, 50)], [], { transpose, octaveFold, bass: 0 }).notes.map((note) => note.pitch)).toEqual(
      pitches,
    );
  });

  it('marks the notes the fold moves and the notes the game is expected to miss', () => {
    // 50 folds up to 62; the second 64 is reported lost at its played pitch, 10 ms off its time.
    const lost = [{ t: 1.01, pitch: 64 }];
    const shown = showNotes([n(0, 50), n(0.5, 64), n(1, 64), n(2, 52)], [], { ...plain, lost });
    expect(shown.notes.map((note) => [note.t, note.mark])).toEqual([
      [0, 'moved'],
      [0.5, null],
      [1, 'lost'],
      [2, 'moved'],
    ]);
    expect(markCounts(shown)).toEqual({ moved: 2, lost: 1 });
    expect(showNotes([n(0, 62)], [], { ...plain, transpose: -12 }).notes[0].mark).toBe('moved');
  });

  it('adds the notes the bass filter removed as bass ghosts', () => {
    const filtered = [n(0, 72)];
    const unfiltered = [n(0, 72), n(0, 48), n(1, 55), n(1, 60)];
    const shown = showNotes(filtered, unfiltered, { transpose: 0, octaveFold: true, bass: 55 });
    expect(shown.notes.filter((note) => note.kind === 'bassGhost').map((note) => note.sourcePitch)).toEqual([48, 55]);
  });

  it('finds the notes of a window, looking back by the longest note', () => {
    const shown = showNotes([n(0, 60, 5), n(3, 62), n(6, 64), n(9, 65)], [], plain);
    expect(visibleRange(shown, 4, 7)).toEqual([0, 3]);
    expect(visibleRange(shown, 20, 30)).toEqual([4, 4]);
  });

  it('spans the notes with a margin, reaching down to C4 for the bass line and up while picking', () => {
    const shown = showNotes([n(0, 70), n(1, 80)], [], plain);
    expect(pitchSpan(shown, { reachDown: false, picking: false })).toEqual([68, 82]);
    expect(pitchSpan(shown, { reachDown: true, picking: true })).toEqual([60, 97]);
    expect(pitchSpan(showNotes([], [], plain), { reachDown: false, picking: false })).toEqual([60, 97]);
    expect(fillRows([68, 82], 20)).toEqual([66, 85]);
    expect(fillRows([90, 97], 12)).toEqual([86, 97]);
    expect(fillRows([68, 82], 5)).toEqual([68, 82]);
  });

  it('draws nothing on a canvas of no size', () => {
    const ctx = new Proxy({}, { get: () => () => expect.fail('drew on a hidden canvas') }) as CanvasRenderingContext2D;
    const view = {
      widthPx: 0,
      heightPx: 288,
      pxPerSec: 72,
      scrollSec: 0,
      topPitch: 97,
      lowPitch: 60,
      highPitch: 97,
      spanSec: 10,
    };
    const marks = {
      range: { active: false, inPoint: 0, outPoint: 10 },
      bassLine: null,
      positionSec: null,
      hoverPitch: null,
    };
    drawView(ctx, view, showNotes([n(0, 60)], [], plain), null, 0.5, marks, {} as never);
  });
});

describe('score view zoom', () => {
  it.each([
    [1000, 60, [16.666, 420]],
    [1000, 1, [420, 420]],
    [800, 0.001, [420, 420]],
    [0, 60, [16, 420]],
  ])('bounds for %s px over %s s never invert', (width, span, [low, high]) => {
    const [min, max] = zoomBounds(width, span);
    expect(min).toBeCloseTo(low, 2);
    expect(max).toBe(high);
    expect(min).toBeLessThanOrEqual(max);
  });

  it('keeps the second under the pointer in place', () => {
    const view = zoomAround({ pxPerSec: 72, scrollSec: 10 }, 1, 360, 720, 200);
    expect(view.pxPerSec).toBeCloseTo(82.8);
    expect(view.scrollSec + 360 / view.pxPerSec).toBeCloseTo(15);
  });
});
