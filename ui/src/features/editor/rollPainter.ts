// Draws the roll: key column, overview, ruler, grid, notes, playhead and the marks of a running
// gesture. The grid with the key column and the overview are cached in offscreen canvases and
// rebuilt only when what they show changes; notes are drawn for the visible window only.
import type { NoteNameStyle } from '../../core/chromePrefs';
import { inRange, type Instrument } from '../../core/instruments';
import { keyLabels } from '../../core/keyColumn';
import { isBlackKey } from '../../core/noteNames';
import { type EditorNote, noteEnd, type NoteId } from '../../core/note';
import { BEATS_PER_BAR } from '../../core/snap';
import type { RectPx } from '../../core/visibleNotes';
import {
  BLACK_KEY_PX,
  COVERED_OPACITY_FACTOR,
  gridLineBeats,
  KEY_COLUMN_PX,
  noteOpacity,
  OVERVIEW_PX,
  overviewOpacity,
  RULER_PX,
  type Viewport,
  xOfBeat,
  yOfPitch,
} from '../../core/viewport';

export const COLOURS = {
  background: '#2a2a2a',
  ink: '#d8d8d8',
  muted: '#9a9a9a',
  note: '#e8a04a',
  outOfRange: '#6a6a6a',
  selected: '#df7f7f',
  playhead: '#f5f5f5',
} as const;

export const TOP_PX = OVERVIEW_PX + RULER_PX;

export interface RollFrame {
  view: Viewport;
  dpr: number;
  notes: readonly EditorNote[];
  visible: readonly EditorNote[];
  selection: ReadonlySet<NoteId>;
  instrument: Instrument;
  noteNames: boolean;
  noteNameStyle: NoteNameStyle;
  /** Lead-mode parts of notes that do not sound. */
  covered: ReadonlyMap<EditorNote, [number, number][]>;
  lengthBeats: number;
  playheadBeat: number;
  /** While a gesture runs the overview keeps its last picture. */
  isGestureRunning: boolean;
  box: RectPx | null;
  sliceLine: { x0: number; y0: number; x1: number; y1: number } | null;
  handle: RectPx | null;
}

/** An offscreen layer, reused while its size stays: a new backing store per frame would cost
 * more than the drawing. */
function layer(reuse: HTMLCanvasElement | null, width: number, height: number, dpr: number): [HTMLCanvasElement, CanvasRenderingContext2D] {
  const canvas = reuse ?? document.createElement('canvas');
  const pixelWidth = Math.max(1, Math.round(width * dpr));
  const pixelHeight = Math.max(1, Math.round(height * dpr));
  if (canvas.width !== pixelWidth || canvas.height !== pixelHeight) {
    canvas.width = pixelWidth;
    canvas.height = pixelHeight;
  }
  const context = canvas.getContext('2d')!;
  context.setTransform(dpr, 0, 0, dpr, 0, 0);
  return [canvas, context];
}

export class RollPainter {
  private gridKey = '';
  private grid: HTMLCanvasElement | null = null;
  private isGridCached = false;
  private overviewKey: unknown[] = [];
  private overview: HTMLCanvasElement | null = null;

  paint(context: CanvasRenderingContext2D, frame: RollFrame): void {
    const { view, dpr } = frame;
    const width = KEY_COLUMN_PX + view.widthPx;
    const height = TOP_PX + view.heightPx;
    context.setTransform(dpr, 0, 0, dpr, 0, 0);
    this.paintGrid(context, frame, width, height);
    context.drawImage(this.overviewLayer(frame), 0, 0, width, OVERVIEW_PX);
    this.paintViewFrame(context, frame);
    context.save();
    context.beginPath();
    context.rect(KEY_COLUMN_PX, TOP_PX, view.widthPx, view.heightPx);
    context.clip();
    context.translate(KEY_COLUMN_PX, TOP_PX);
    this.paintNotes(context, frame);
    this.paintMarks(context, frame);
    context.restore();
    this.paintPlayhead(context, frame);
  }

  /** The grid, key column and ruler. While the view moves every frame they are painted straight
   * onto the roll (a cached copy would cost a second full-size copy per frame); once the view
   * holds still for a frame they are cached for the frames that only move notes or the playhead. */
  private paintGrid(target: CanvasRenderingContext2D, frame: RollFrame, width: number, height: number): void {
    const { view, dpr, instrument, noteNames, noteNameStyle } = frame;
    const key = JSON.stringify([view, dpr, instrument.id, noteNames, noteNameStyle]);
    if (key !== this.gridKey) {
      this.gridKey = key;
      this.isGridCached = false;
      this.paintGridOnto(target, frame);
      return;
    }
    if (!this.isGridCached) {
      const [canvas, context] = layer(this.grid, width, height, dpr);
      this.paintGridOnto(context, frame);
      this.grid = canvas;
      this.isGridCached = true;
    }
    target.drawImage(this.grid!, 0, 0, width, height);
  }

  private paintGridOnto(context: CanvasRenderingContext2D, frame: RollFrame): void {
    const { view } = frame;
    context.fillStyle = COLOURS.background;
    context.fillRect(0, 0, KEY_COLUMN_PX + view.widthPx, TOP_PX + view.heightPx);
    this.paintRows(context, frame);
    this.paintRuler(context, view);
  }

  private paintRows(context: CanvasRenderingContext2D, frame: RollFrame): void {
    const { view, instrument } = frame;
    const top = Math.ceil(view.topPitch) - 1;
    const bottom = Math.floor(view.topPitch - view.heightPx / view.rowPx);
    context.font = '10px system-ui, sans-serif';
    context.textBaseline = 'middle';
    for (let pitch = top; pitch >= Math.max(0, bottom); pitch--) {
      const y = TOP_PX + yOfPitch(view, pitch);
      const isBlack = isBlackKey(pitch);
      const audible = inRange(instrument, pitch);
      if (isBlack) {
        context.fillStyle = 'rgba(0,0,0,0.18)';
        context.fillRect(KEY_COLUMN_PX, y, view.widthPx, view.rowPx);
      }
      context.fillStyle = 'rgba(255,255,255,0.05)';
      context.fillRect(KEY_COLUMN_PX, y + view.rowPx - 1, view.widthPx, 1);
      // A black key's row is white beyond the black key: the white keys beside it reach there.
      context.fillStyle = audible ? '#e9e9e9' : '#9c9c9c';
      context.fillRect(0, y, KEY_COLUMN_PX, view.rowPx);
      if (isBlack) {
        context.fillStyle = audible ? '#3c3c3c' : '#1c1c1c';
        context.fillRect(0, y, BLACK_KEY_PX, view.rowPx);
      }
      context.fillStyle = '#555';
      context.fillRect(0, y + view.rowPx - 0.5, KEY_COLUMN_PX, 0.5);
      const labels = keyLabels(pitch, view.rowPx, frame.noteNames, frame.noteNameStyle);
      context.fillStyle = '#333';
      if (labels.left) {
        context.textAlign = 'left';
        context.fillText(labels.left, 3, y + view.rowPx / 2);
      }
      if (labels.right) {
        context.textAlign = 'right';
        context.fillText(labels.right, KEY_COLUMN_PX - 4, y + view.rowPx / 2);
      }
    }
    const step = gridLineBeats(view.pxPerBeat);
    const lastBeat = view.leftBeat + view.widthPx / view.pxPerBeat;
    for (let beat = Math.floor(view.leftBeat / step) * step; beat <= lastBeat; beat += step) {
      const x = KEY_COLUMN_PX + xOfBeat(view, beat);
      if (x < KEY_COLUMN_PX) continue;
      const isBar = Math.abs(beat / BEATS_PER_BAR - Math.round(beat / BEATS_PER_BAR)) < 1e-9;
      const isBeat = Math.abs(beat - Math.round(beat)) < 1e-9;
      context.fillStyle = isBar ? 'rgba(255,255,255,0.22)' : isBeat ? 'rgba(255,255,255,0.1)' : 'rgba(255,255,255,0.04)';
      context.fillRect(Math.round(x), TOP_PX, 1, view.heightPx);
    }
  }

  private paintRuler(context: CanvasRenderingContext2D, view: Viewport): void {
    context.fillStyle = '#222';
    context.fillRect(0, OVERVIEW_PX, KEY_COLUMN_PX + view.widthPx, RULER_PX);
    context.fillStyle = COLOURS.muted;
    context.font = '10px system-ui, sans-serif';
    context.textAlign = 'left';
    context.textBaseline = 'middle';
    const lastBeat = view.leftBeat + view.widthPx / view.pxPerBeat;
    const barEvery = view.pxPerBeat * BEATS_PER_BAR < 28 ? 2 : 1;
    for (let bar = Math.floor(view.leftBeat / BEATS_PER_BAR); bar * BEATS_PER_BAR <= lastBeat; bar++) {
      const x = KEY_COLUMN_PX + xOfBeat(view, bar * BEATS_PER_BAR);
      if (x < KEY_COLUMN_PX) continue;
      context.fillRect(Math.round(x), OVERVIEW_PX + 10, 1, RULER_PX - 10);
      if (bar % barEvery === 0) context.fillText(String(bar + 1), x + 3, OVERVIEW_PX + RULER_PX / 2);
    }
  }

  private overviewLayer(frame: RollFrame): HTMLCanvasElement {
    const { view, dpr, notes, selection, instrument, lengthBeats } = frame;
    const key = [notes, selection, instrument, lengthBeats, view.widthPx, view.window.low, view.window.high, dpr];
    const isSame = this.overview && key.every((part, i) => part === this.overviewKey[i]);
    if (this.overview && (isSame || frame.isGestureRunning)) return this.overview;
    const width = KEY_COLUMN_PX + view.widthPx;
    const [canvas, context] = layer(this.overview, width, OVERVIEW_PX, dpr);
    context.fillStyle = '#1f1f1f';
    context.fillRect(0, 0, width, OVERVIEW_PX);
    const span = Math.max(1, view.window.high - view.window.low + 1);
    const pxPerBeat = view.widthPx / lengthBeats;
    const rowPx = (OVERVIEW_PX - 4) / span;
    // One path per colour: ten thousand separate fills would take several frames' time.
    const paths = { note: new Path2D(), outOfRange: new Path2D(), selected: new Path2D() };
    for (const note of notes) {
      const path = selection.has(note.id) ? paths.selected : inRange(instrument, note.pitch) ? paths.note : paths.outOfRange;
      const y = 2 + (view.window.high - note.pitch) * rowPx;
      path.rect(KEY_COLUMN_PX + note.t * pxPerBeat, y, Math.max(1, note.dur * pxPerBeat), Math.max(1, rowPx));
    }
    for (const kind of ['note', 'outOfRange', 'selected'] as const) {
      context.globalAlpha = overviewOpacity(kind === 'selected');
      context.fillStyle = COLOURS[kind];
      context.fill(paths[kind]);
    }
    context.globalAlpha = 1;
    this.overviewKey = key;
    this.overview = canvas;
    return canvas;
  }

  private paintViewFrame(context: CanvasRenderingContext2D, frame: RollFrame): void {
    const { view, lengthBeats } = frame;
    const pxPerBeat = view.widthPx / lengthBeats;
    const x = KEY_COLUMN_PX + view.leftBeat * pxPerBeat;
    const width = Math.max(4, (view.widthPx / view.pxPerBeat) * pxPerBeat);
    context.strokeStyle = 'rgba(255,255,255,0.55)';
    context.lineWidth = 1;
    context.strokeRect(x + 0.5, 0.5, Math.min(width, KEY_COLUMN_PX + view.widthPx - x) - 1, OVERVIEW_PX - 1);
  }

  private paintNotes(context: CanvasRenderingContext2D, frame: RollFrame): void {
    const { view, visible, selection, instrument, covered } = frame;
    // Style changes cost more than rectangles: set them only when they change.
    let style = '';
    let alpha = -1;
    const paint = (nextStyle: string, nextAlpha: number) => {
      if (nextStyle !== style) context.fillStyle = style = nextStyle;
      if (nextAlpha !== alpha) context.globalAlpha = alpha = nextAlpha;
    };
    for (const note of visible) {
      const x = xOfBeat(view, note.t);
      const y = yOfPitch(view, note.pitch);
      const width = Math.max(2, note.dur * view.pxPerBeat - 1);
      const height = Math.max(2, view.rowPx - 1);
      const isSelected = selection.has(note.id);
      const opacity = noteOpacity(note.velocity);
      const colour = isSelected ? COLOURS.selected : inRange(instrument, note.pitch) ? COLOURS.note : COLOURS.outOfRange;
      const parts = covered.get(note);
      if (!parts) {
        paint(colour, opacity);
        context.fillRect(x, y, width, height);
      } else {
        paint(colour, opacity * COVERED_OPACITY_FACTOR);
        context.fillRect(x, y, width, height);
        paint(colour, opacity);
        let from = note.t;
        for (const [start, end] of [...parts, [noteEnd(note), noteEnd(note)] as [number, number]]) {
          if (start > from) context.fillRect(xOfBeat(view, from), y, (start - from) * view.pxPerBeat, height);
          from = end;
        }
      }
      if (isSelected) {
        paint(style, 1);
        context.strokeStyle = COLOURS.playhead;
        context.lineWidth = 1;
        context.strokeRect(x + 0.5, y + 0.5, width - 1, height - 1);
      }
    }
    context.globalAlpha = 1;
  }

  private paintMarks(context: CanvasRenderingContext2D, frame: RollFrame): void {
    const { box, sliceLine, handle } = frame;
    if (handle) {
      context.fillStyle = COLOURS.selected;
      context.globalAlpha = 0.85;
      context.fillRect(handle.x, handle.y, handle.width, handle.height);
      context.globalAlpha = 1;
      context.fillStyle = COLOURS.background;
      context.fillRect(handle.x + 6, handle.y + 7, 2, handle.height - 14);
      context.fillRect(handle.x + 10, handle.y + 7, 2, handle.height - 14);
    }
    if (box) {
      context.fillStyle = 'rgba(223,127,127,0.15)';
      context.fillRect(box.x, box.y, box.width, box.height);
      context.strokeStyle = COLOURS.selected;
      context.strokeRect(box.x + 0.5, box.y + 0.5, box.width, box.height);
    }
    if (sliceLine) {
      context.strokeStyle = COLOURS.playhead;
      context.lineWidth = 1.5;
      context.beginPath();
      context.moveTo(sliceLine.x0, sliceLine.y0);
      context.lineTo(sliceLine.x1, sliceLine.y1);
      context.stroke();
    }
  }

  private paintPlayhead(context: CanvasRenderingContext2D, frame: RollFrame): void {
    const { view, playheadBeat, lengthBeats } = frame;
    context.fillStyle = COLOURS.playhead;
    const x = KEY_COLUMN_PX + xOfBeat(view, playheadBeat);
    if (x >= KEY_COLUMN_PX && x <= KEY_COLUMN_PX + view.widthPx) context.fillRect(Math.round(x), OVERVIEW_PX, 1.5, RULER_PX + view.heightPx);
    const overviewX = KEY_COLUMN_PX + (playheadBeat / lengthBeats) * view.widthPx;
    context.fillRect(Math.round(overviewX), 0, 1, OVERVIEW_PX);
  }
}
