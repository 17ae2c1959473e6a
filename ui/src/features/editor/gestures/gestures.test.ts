import { beforeEach, describe, expect, it, vi } from 'vitest';

import { defaultChromePrefs, type EditorChromePrefs } from '../../../core/chromePrefs';
import { emptyHistory } from '../../../core/history';
import type { RollView } from '../../../core/rollGeometry';
import type { EditorScore } from '../../../core/score';
import { DEFAULT_GRID } from '../../../core/snap';
import { note, rows, scoreOf, testView } from '../../../core/testNotes';
import { stoppedTransport } from '../../../core/transport';
import { longestNote } from '../../../core/visibleNotes';
import { type EditorState, editorStore } from '../editorState';
import { gestureFor, type RollContext, type RollPointer } from '.';

// The test view: the roll from beat 4 at 40 px a beat, pitch 80 at its top in rows of 18 px,
// right of the 58 px key column and below the 46 px of overview and ruler.
function at(beat: number, pitch: number, keys: Partial<RollPointer> = {}): RollPointer {
  return {
    x: 58 + (beat - 4) * 40,
    y: 46 + (80 - pitch - 0.5) * 18,
    isShift: false,
    isCtrl: false,
    isAlt: false,
    ...keys,
  };
}

const n1 = note(1, 5, 1, 72);
const n2 = note(2, 7, 2, 74);
const n3 = note(3, 12, 1, 66);

interface Roll {
  ctx: RollContext;
  view(): RollView;
  auditions: number[];
  isAuditioning(): boolean;
  transport: { start: ReturnType<typeof vi.fn>; stop: ReturnType<typeof vi.fn> };
}

function fakeRoll(): Roll {
  let view = testView;
  const auditions: number[] = [];
  let isAuditioning = false;
  const transport = { start: vi.fn(async () => undefined), stop: vi.fn() };
  return {
    ctx: {
      view: () => view,
      setView: (next) => (view = next),
      longest: () => longestNote(editorStore.get().score.notes),
      sound: {
        auditionPitch: (pitch) => {
          auditions.push(pitch);
          isAuditioning = true;
        },
        releaseAudition: () => (isAuditioning = false),
        unlock: async () => undefined,
      },
      transport,
    },
    view: () => view,
    auditions,
    isAuditioning: () => isAuditioning,
    transport,
  };
}

function start(score: EditorScore, prefs: Partial<EditorChromePrefs> = {}): void {
  editorStore.set({
    ...editorStore.get(),
    score,
    history: emptyHistory,
    prefs: { ...defaultChromePrefs, ...prefs },
    grid: DEFAULT_GRID,
    cueBeat: 0,
    transport: stoppedTransport(score.bpm, 0),
    lastLengthBeats: 0.25,
    isGestureRunning: false,
  });
}

interface Case {
  score?: EditorScore;
  prefs?: Partial<EditorChromePrefs>;
  button?: number;
  press: RollPointer;
  to: RollPointer;
  /** What the ended gesture did. */
  ended(state: EditorState, roll: Roll): void;
  /** What a cancelled one leaves, besides the score and history as they were. */
  cancelled?(state: EditorState, roll: Roll): void;
}

const plain = scoreOf([n1, n2, n3]);
const bothSelected = scoreOf([n1, n2, n3], [1, 2]);
const oneStep = (state: EditorState) => expect(state.history.undo).toHaveLength(1);

const cases: Record<string, Case> = {
  'pan (middle button)': {
    button: 1,
    press: at(6, 70),
    to: { ...at(6, 70), x: at(6, 70).x + 40, y: at(6, 70).y + 18 },
    ended: (_, roll) => expect([roll.view().leftTime, roll.view().topPitch]).toEqual([3, 81]),
  },
  'audition (key column)': {
    press: { ...at(0, 70), x: 10 },
    to: { ...at(0, 72), x: 10 },
    ended: (_, roll) => expect([roll.auditions, roll.isAuditioning()]).toEqual([[70, 72], false]),
    cancelled: (_, roll) => expect(roll.isAuditioning()).toBe(false),
  },
  overview: {
    press: { ...at(14, 0), y: 10 },
    to: { ...at(9, 0), y: 10 },
    ended: (_, roll) => expect(roll.view().leftTime).toBe(0),
  },
  'seek (ruler)': {
    press: { ...at(10, 0), y: 36 },
    to: { ...at(12, 0), y: 36 },
    ended: (state, roll) => expect([state.cueBeat, roll.transport.stop.mock.calls.length]).toEqual([12, 0]),
  },
  'erase (right button)': {
    button: 2,
    press: at(5.5, 72),
    to: at(7.5, 74),
    ended: (state) => {
      expect(rows(state.score).map(([id]) => id)).toEqual(['n3']);
      oneStep(state);
    },
  },
  'pitch zoom (Ctrl and the right button)': {
    button: 2,
    press: at(6, 78, { isCtrl: true }),
    to: at(6, 70, { isCtrl: true }),
    ended: (_, roll) => expect([roll.view().rowPx, roll.view().topPitch]).toEqual([40, 79]),
    cancelled: (_, roll) => expect(roll.view()).toBe(testView),
  },
  'box select': {
    prefs: { tool: 'select' },
    press: at(4.5, 79),
    to: at(7.5, 71),
    ended: (state) => {
      expect([...state.score.selection]).toEqual(['n1', 'n2']);
      expect(state.history.undo).toHaveLength(0);
    },
  },
  slice: {
    prefs: { tool: 'slice' },
    press: at(5.5, 74),
    to: at(5.5, 70),
    ended: (state) => {
      expect(
        rows(state.score)
          .filter(([, , , pitch]) => pitch === 72)
          .map(([, t, dur]) => [t, dur]),
      ).toEqual([
        [5, 0.5],
        [5.5, 0.5],
      ]);
      oneStep(state);
    },
  },
  'stretch (handle of a selection)': {
    score: bothSelected,
    press: { ...at(9, 73), x: at(9, 73).x + 10, y: at(9, 73).y - 9 },
    to: { ...at(13, 73), x: at(13, 73).x + 10, y: at(13, 73).y - 9 },
    ended: (state) => {
      expect(rows(state.score).find(([id]) => id === 'n2')![1]).toBeGreaterThan(7);
      oneStep(state);
    },
  },
  "resize (a note's right edge)": {
    press: { ...at(9, 74), x: at(9, 74).x - 4 },
    to: { ...at(10, 74), x: at(10, 74).x - 4 },
    ended: (state) => {
      expect(rows(state.score).find(([id]) => id === 'n2')).toEqual(['n2', 7, 3, 74]);
      expect(state.lastLengthBeats).toBe(3);
      oneStep(state);
    },
  },
  move: {
    press: at(5.5, 72),
    to: at(6.5, 74),
    ended: (state, roll) => {
      expect(rows(state.score).find(([id]) => id === 'n1')).toEqual(['n1', 6, 1, 74]);
      expect([roll.auditions, roll.isAuditioning()]).toEqual([[72, 74], false]);
      oneStep(state);
    },
  },
  'copy (Shift and move)': {
    press: at(5.5, 72, { isShift: true }),
    to: at(6.5, 72, { isShift: true }),
    ended: (state) => {
      expect(
        rows(state.score)
          .filter(([, , , pitch]) => pitch === 72)
          .map(([, t]) => t),
      ).toEqual([5, 6]);
      oneStep(state);
    },
  },
  'draw (pencil)': {
    press: at(10.3, 65),
    to: at(11.3, 65),
    ended: (state) => {
      expect(
        rows(state.score)
          .filter(([, , , pitch]) => pitch === 65)
          .map(([, t, dur]) => [t, dur]),
      ).toEqual([[11.25, 0.25]]);
      oneStep(state);
    },
  },
  'draw a length (Shift and pencil)': {
    press: at(10.1, 65, { isShift: true }),
    to: at(12.1, 65, { isShift: true }),
    ended: (state) => {
      expect(
        rows(state.score)
          .filter(([, , , pitch]) => pitch === 65)
          .map(([, t, dur]) => [t, dur]),
      ).toEqual([[10, 2]]);
      expect(state.lastLengthBeats).toBe(2);
      oneStep(state);
    },
  },
};

describe('the roll gestures', () => {
  beforeEach(() => start(plain));

  describe.each(Object.entries(cases))('%s', (_, gesture) => {
    function pressAndMove(): { roll: Roll; before: EditorState; run: ReturnType<typeof gestureFor> } {
      start(gesture.score ?? plain, gesture.prefs);
      const roll = fakeRoll();
      const before = editorStore.get();
      const run = gestureFor(roll.ctx, gesture.button ?? 0, gesture.press);
      expect(run).not.toBeNull();
      run!.move(gesture.to);
      return { roll, before, run };
    }

    it('ends as a single change', () => {
      const { roll, run } = pressAndMove();
      run!.end(gesture.to);
      const state = editorStore.get();
      expect(state.isGestureRunning).toBe(false);
      gesture.ended(state, roll);
    });

    it('when cancelled leaves the score as before the press, with no history step', () => {
      const { roll, before, run } = pressAndMove();
      run!.cancel();
      const state = editorStore.get();
      expect(state.score).toBe(before.score);
      expect(state.history).toBe(before.history);
      expect(state.isGestureRunning).toBe(false);
      expect(roll.isAuditioning()).toBe(false);
      gesture.cancelled?.(state, roll);
    });
  });

  it('seeks while playing by starting again from the new cue', () => {
    start(plain);
    editorStore.set((state) => ({ ...state, transport: { ...state.transport, isPlaying: true } }));
    const roll = fakeRoll();
    gestureFor(roll.ctx, 0, { ...at(10, 0), y: 36 })!.end({ ...at(10, 0), y: 36 });
    expect([roll.transport.stop.mock.calls.length, roll.transport.start.mock.calls.length]).toEqual([1, 1]);
  });
});
