// Draws the editor's roll from the shared layers in the editor's own look, with the marks of a
// running gesture. The grid with the key column and the overview are cached in offscreen
// canvases and rebuilt only when what they show changes; notes are drawn for the visible window
// only.
import type { NoteNameStyle } from '../../core/chromePrefs';
import { inRange, type Instrument } from '../../core/instruments';
import { keyLabels } from '../../core/keyColumn';
import type { EditorNote, NoteId } from '../../core/note';
import { isBlackKey } from '../../core/noteNames';
import { type RollView, rollTopPx } from '../../core/rollGeometry';
import { BLACK_KEY_PX, EDITOR_LAYOUT, noteOpacity, overviewOpacity } from '../../core/viewport';
import type { RectPx } from '../../core/visibleNotes';
import { drawKeyColumn, type Key, type KeyColumnLook, type KeyLabel } from '../../lib/roll/keyColumn';
import { type NotePaint, drawNotes } from '../../lib/roll/notes';
import { drawOverviewFrame, drawOverviewNotes, drawOverviewStrip } from '../../lib/roll/overview';
import { drawPlayhead } from '../../lib/roll/playhead';
import { drawGrid, drawRows, type Fill, type GridLook, type RowsLook } from '../../lib/roll/rows';
import { drawRuler, type RulerLook } from '../../lib/roll/ruler';

export const COLOURS = {
  background: '#2a2a2a',
  ink: '#d8d8d8',
  muted: '#9a9a9a',
  note: '#e8a04a',
  outOfRange: '#6a6a6a',
  selected: '#df7f7f',
  playhead: '#f5f5f5',
} as const;

const FONT = '10px system-ui, sans-serif';
const LAYOUT = EDITOR_LAYOUT;
export const TOP_PX = rollTopPx(LAYOUT);
/** Beats are the editor's time unit. */
const BEAT = 1;

const BLACK_ROW: Fill = { colour: 'rgba(0,0,0,0.18)', alpha: 1 };
const ROWS: RowsLook = {
  lowestRow: 0,
  shade: (pitch) => (isBlackKey(pitch) ? BLACK_ROW : null),
  rowLine: 'rgba(255,255,255,0.05)',
};
const GRID: GridLook = {
  bar: 'rgba(255,255,255,0.22)',
  beat: 'rgba(255,255,255,0.1)',
  quarter: 'rgba(255,255,255,0.04)',
};
const RULER: RulerLook = { background: '#222', colour: COLOURS.muted, font: FONT, tickTopPx: 10, thinBarPx: 28 };
const FRAME = { colour: 'rgba(255,255,255,0.55)', alpha: 1, minWidthPx: 4 };
const NOTES = { insetTopPx: 0, insetBottomPx: 1 };
const PLAYHEAD = { colour: COLOURS.playhead, widthPx: 1.5 };
const OVERVIEW_BACKGROUND = '#1f1f1f';
const KEY_LABEL = '#333';
const OVERVIEW_FILLS = {
  note: { colour: COLOURS.note, alpha: overviewOpacity(false) },
  outOfRange: { colour: COLOURS.outOfRange, alpha: overviewOpacity(false) },
  selected: { colour: COLOURS.selected, alpha: overviewOpacity(true) },
} satisfies Record<string, Fill>;

/** What a running gesture shows over the roll, in the roll's coordinates. */
export interface RollMarks {
  box: RectPx | null;
  sliceLine: { x0: number; y0: number; x1: number; y1: number } | null;
}

export interface RollFrame extends RollMarks {
  view: RollView;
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
  handle: RectPx | null;
}

/** The piano keys: lighter in the instrument's range, labelled as the settings say. */
function keyColumnLook(instrument: Instrument, noteNames: boolean, style: NoteNameStyle, rowPx: number): KeyColumnLook {
  return {
    background: null,
    blackKeyPx: BLACK_KEY_PX,
    keyLine: '#555',
    edge: null,
    font: FONT,
    lowestRow: ROWS.lowestRow,
    key(pitch): Key {
      const audible = inRange(instrument, pitch);
      const { left, right } = keyLabels(pitch, rowPx, noteNames, style);
      const labels: KeyLabel[] = [];
      if (left) labels.push({ text: left, colour: KEY_LABEL, align: 'left' });
      if (right) labels.push({ text: right, colour: KEY_LABEL, align: 'right' });
      return {
        // A black key's row is white beyond the black key: the white keys beside it reach there.
        white: audible ? '#e9e9e9' : '#9c9c9c',
        black: isBlackKey(pitch) ? (audible ? '#3c3c3c' : '#1c1c1c') : null,
        labels,
        highlight: null,
      };
    },
  };
}

/** An offscreen layer, reused while its size stays: a new backing store per frame would cost
 * more than the drawing. */
function layer(
  reuse: HTMLCanvasElement | null,
  width: number,
  height: number,
  dpr: number,
): [HTMLCanvasElement, CanvasRenderingContext2D] {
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
    context.setTransform(dpr, 0, 0, dpr, 0, 0);
    this.paintGrid(context, frame, LAYOUT.keyColumnPx + view.widthPx, TOP_PX + view.heightPx);
    drawOverviewStrip(context, view, LAYOUT, OVERVIEW_BACKGROUND, this.overviewLayer(frame));
    drawOverviewFrame(context, view, LAYOUT, frame.lengthBeats, FRAME);
    drawNotes(context, view, LAYOUT, frame.visible, NOTES, (note, paint) => this.paintNote(frame, note, paint));
    this.paintMarks(context, frame);
    drawPlayhead(context, view, LAYOUT, frame.playheadBeat, frame.lengthBeats, PLAYHEAD);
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
    context.fillRect(0, 0, LAYOUT.keyColumnPx + view.widthPx, TOP_PX + view.heightPx);
    drawRows(context, view, LAYOUT, ROWS);
    drawKeyColumn(
      context,
      view,
      LAYOUT,
      keyColumnLook(frame.instrument, frame.noteNames, frame.noteNameStyle, view.rowPx),
    );
    drawGrid(context, view, LAYOUT, BEAT, GRID);
    drawRuler(context, view, LAYOUT, BEAT, RULER);
  }

  private overviewLayer(frame: RollFrame): HTMLCanvasElement {
    const { view, dpr, notes, selection, instrument, lengthBeats } = frame;
    const key = [notes, selection, instrument, lengthBeats, view.widthPx, view.window.low, view.window.high, dpr];
    const isSame = this.overview && key.every((part, i) => part === this.overviewKey[i]);
    if (this.overview && (isSame || frame.isGestureRunning)) return this.overview;
    const [canvas, context] = layer(this.overview, view.widthPx, LAYOUT.overviewPx, dpr);
    context.clearRect(0, 0, view.widthPx, LAYOUT.overviewPx);
    drawOverviewNotes(context, notes, view.widthPx, LAYOUT.overviewPx, lengthBeats, view.window, (note) =>
      selection.has(note.id)
        ? OVERVIEW_FILLS.selected
        : inRange(instrument, note.pitch)
          ? OVERVIEW_FILLS.note
          : OVERVIEW_FILLS.outOfRange,
    );
    this.overviewKey = key;
    this.overview = canvas;
    return canvas;
  }

  private paintNote(frame: RollFrame, note: EditorNote, paint: NotePaint): void {
    const isSelected = frame.selection.has(note.id);
    paint.colour = isSelected
      ? COLOURS.selected
      : inRange(frame.instrument, note.pitch)
        ? COLOURS.note
        : COLOURS.outOfRange;
    paint.alpha = noteOpacity(note.velocity);
    paint.faded = frame.covered.get(note) ?? null;
    paint.outline = isSelected ? COLOURS.playhead : null;
  }

  /** The stretch handle, the selection box and the slice line, in the roll's coordinates. */
  private paintMarks(context: CanvasRenderingContext2D, frame: RollFrame): void {
    const { box, sliceLine, handle } = frame;
    context.save();
    context.beginPath();
    context.rect(LAYOUT.keyColumnPx, TOP_PX, frame.view.widthPx, frame.view.heightPx);
    context.clip();
    context.translate(LAYOUT.keyColumnPx, TOP_PX);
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
    context.restore();
  }
}
