// What every gesture of the roll works with: the pointer on the canvas, the roll's view and the
// page's sound and transport, handed in by the roll (the tests hand in fakes).
import { pitchAtY, type RollView, rollTopPx, rowAtY, timeAtX } from '../../../core/rollGeometry';
import { gridBeats, type Snap } from '../../../core/snap';
import { EDITOR_LAYOUT } from '../../../core/viewport';
import type { Gesture } from '../../../lib/drag';
import type { EditorState } from '../editorState';
import type { RollMarks } from '../rollPainter';

/** A pointer on the roll's canvas, with its modifier keys (Ctrl stands for Meta too). */
export interface RollPointer {
  x: number;
  y: number;
  isShift: boolean;
  isCtrl: boolean;
  isAlt: boolean;
}

export interface RollGesture extends Gesture<RollPointer> {
  /** Scrolls the view when the pointer is near the roll's top or bottom. */
  readonly autoScroll: boolean;
  marks?(): RollMarks;
}

export interface RollContext {
  view(): RollView;
  setView(view: RollView): void;
  /** Length of the longest note, for finding the notes in sight. */
  longest(): number;
  sound: {
    auditionPitch(pitch: number): void;
    releaseAudition(): void;
    unlock(): Promise<void>;
  };
  transport: {
    start(): Promise<void>;
    stop(): void;
  };
}

/** The pointer within the roll (right of the key column, below the ruler). */
export function rollX(pointer: RollPointer): number {
  return pointer.x - EDITOR_LAYOUT.keyColumnPx;
}

export function rollY(pointer: RollPointer): number {
  return pointer.y - rollTopPx(EDITOR_LAYOUT);
}

export function beatAt(ctx: RollContext, pointer: RollPointer): number {
  return timeAtX(ctx.view(), rollX(pointer));
}

export function pitchAt(ctx: RollContext, pointer: RollPointer): number {
  return pitchAtY(ctx.view(), rollY(pointer));
}

export function rowAt(ctx: RollContext, pointer: RollPointer): number {
  return rowAtY(ctx.view(), rollY(pointer));
}

/** Snapping to the grid, unless it is off or Alt is held. */
export function snapFor(state: EditorState, pointer: RollPointer): Snap {
  return { grid: state.prefs.snap && !pointer.isAlt ? gridBeats(state.grid) : null };
}
