// @vitest-environment jsdom
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { ScoreNote } from '../../../bridge';
import { mountForTest } from '../../../lib/mount.test-support';
import type { ScoreRange } from '../../../core/range';
import type { ViewState } from './layout';
import { ScoreView, type ScoreViewProps } from './ScoreView';
import { START_PX_PER_SEC, ZOOM_STEP } from './zoom';

const fetches: Array<(notes: ScoreNote[]) => void> = [];
const drawn: ViewState[] = [];

vi.mock('../../../lib/notesCache', () => ({
  scoreNotes: () => new Promise<ScoreNote[]>((resolve) => fetches.push(resolve)),
}));
vi.mock('./draw', () => ({
  drawView: (_ctx: unknown, view: ViewState) => drawn.push({ ...view }),
  drawOverview: () => undefined,
}));
vi.mock('./colours', () => ({ themeColours: () => ({}) }));

const NOTES: ScoreNote[] = Array.from({ length: 32 }, (_, i) => ({
  t: i / 2,
  dur: 0.5,
  pitch: 60 + (i % 12),
  velocity: 90,
}));
const RANGE: ScoreRange = { active: false, hasIn: false, hasOut: false, inPoint: 0, outPoint: 16, duration: 16 };

function props(melodyExtract: boolean): ScoreViewProps {
  return {
    songId: 'song-1',
    durationMs: 16_000,
    bpm: 120,
    transpose: 0,
    octaveFold: true,
    melodyExtract,
    bass: 0,
    tracks: null,
    lost: [],
    range: RANGE,
    reloadKey: 0,
    position: () => null,
    moving: false,
    onSeek: () => undefined,
    picking: false,
    onPick: () => undefined,
  };
}

/** The view of the first draw after `change`. */
async function drawAfter(change: () => Promise<void> | void): Promise<ViewState> {
  drawn.length = 0;
  await act(async () => change());
  await vi.waitFor(() => expect(drawn.length).toBeGreaterThan(0));
  return drawn[0];
}

describe('the score view', () => {
  let mount: ReturnType<typeof mountForTest>;
  beforeEach(() => {
    fetches.length = 0;
    drawn.length = 0;
    vi.stubGlobal('requestAnimationFrame', (callback: FrameRequestCallback) => setTimeout(() => callback(0), 0));
    vi.stubGlobal('cancelAnimationFrame', (id: number) => clearTimeout(id));
    vi.stubGlobal(
      'ResizeObserver',
      class {
        constructor(private readonly callback: ResizeObserverCallback) {}
        observe() {
          this.callback(
            [{ contentRect: { width: 600, height: 288 } } as ResizeObserverEntry],
            this as unknown as ResizeObserver,
          );
        }
        disconnect() {}
      },
    );
    vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue({
      setTransform: () => undefined,
    } as unknown as CanvasRenderingContext2D);
    mount = mountForTest();
  });
  afterEach(() => {
    mount.unmount();
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  it('keeps the zoom the player chose when the notes are fetched again', async () => {
    await mount.render(<ScoreView {...props(false)} />);
    expect((await drawAfter(() => fetches.shift()!(NOTES))).pxPerSec).toBe(START_PX_PER_SEC);

    const canvas = mount.container.querySelector('canvas')!;
    const wheel = new WheelEvent('wheel', { deltaY: -1, ctrlKey: true, clientX: 300, cancelable: true });
    const zoomed = START_PX_PER_SEC * ZOOM_STEP;
    expect((await drawAfter(() => void canvas.dispatchEvent(wheel))).pxPerSec).toBeCloseTo(zoomed);

    // Turning melody extraction on fetches the notes again; the view shows them at the same zoom.
    await mount.render(<ScoreView {...props(true)} />);
    expect(mount.container.textContent).toContain('正在加载谱面');
    expect((await drawAfter(() => fetches.shift()!(NOTES))).pxPerSec).toBeCloseTo(zoomed);
  });
});
