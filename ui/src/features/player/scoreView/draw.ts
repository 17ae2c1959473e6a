// Drawing the score view from the shared roll layers in the theme's colours, with its own marks:
// the bass line, the range and the hovered key of a bass pick. Pure over its inputs: only the
// notes of the visible window are drawn per frame; the whole-song overview is drawn once into its
// own canvas and copied.
import { isBlackKey, noteName } from '../../../core/noteNames';
import { overviewX, rollTopPx, type RollView, xOfTime, yOfPitch } from '../../../core/rollGeometry';
import { drawKeyColumn, type KeyColumnLook } from '../../../lib/roll/keyColumn';
import { drawNotes, FADED } from '../../../lib/roll/notes';
import { drawOverviewFrame, drawOverviewNotes, drawOverviewStrip } from '../../../lib/roll/overview';
import { drawPlayhead } from '../../../lib/roll/playhead';
import { drawGrid, drawRows, type Fill, type RowsLook } from '../../../lib/roll/rows';
import { drawRuler } from '../../../lib/roll/ruler';
import { visibleRange, type NoteKind, type ShownNote, type ShownScore } from './displayNotes';
import { rollView, SCORE_VIEW_LAYOUT as LAYOUT, type ViewState } from './layout';

export interface Colours {
  background: string;
  ink: string;
  muted: string;
  line: string;
  shade: string;
  note: string;
  /** Notes the game is expected to miss. */
  lost: string;
  /** The outline of notes the fold moved. */
  moved: string;
}

export interface Marks {
  range: { active: boolean; inPoint: number; outPoint: number };
  bassLine: number | null;
  positionSec: number | null;
  hoverPitch: number | null;
}

const FONT = '10px sans-serif';
const NOTES = { insetTopPx: 1, insetBottomPx: 1 };
const BASS_GHOST = 0.28;

function noteAlpha(note: ShownNote, bassLine: number | null, base: number, scale: number): number {
  const alpha = base + scale * Math.min(1, note.velocity / 127);
  if (note.kind === 'solid') return alpha;
  return alpha * (note.kind === 'bassGhost' || (bassLine !== null && note.pitch <= bassLine) ? BASS_GHOST : FADED);
}

function noteColour(note: ShownNote, colours: Colours): string {
  if (note.mark === 'lost') return colours.lost;
  return note.kind === 'bassGhost' ? colours.muted : colours.note;
}

/** The whole song in a strip: drawn when notes, size or theme change. */
export function drawOverview(
  ctx: CanvasRenderingContext2D,
  widthPx: number,
  score: ShownScore,
  spanSec: number,
  lowPitch: number,
  highPitch: number,
  colours: Colours,
): void {
  ctx.clearRect(0, 0, widthPx, LAYOUT.overviewPx);
  // One fill per kind and velocity, so the notes of each go into one path.
  const fills = new Map<NoteKind, Fill[]>();
  const fillOf = (note: ShownNote): Fill => {
    const velocity = Math.min(127, Math.max(0, Math.round(note.velocity)));
    let kind = fills.get(note.kind);
    if (!kind) fills.set(note.kind, (kind = []));
    return (kind[velocity] ??= {
      colour: noteColour(note, colours),
      alpha: noteAlpha({ ...note, velocity }, null, 0.55, 0.35),
    });
  };
  drawOverviewNotes(ctx, score.notes, widthPx, LAYOUT.overviewPx, spanSec, { low: lowPitch, high: highPitch }, fillOf);
}

function rowsLook(view: ViewState, bassLine: number | null, colours: Colours): RowsLook {
  const belowBass = { colour: colours.muted, alpha: 0.12 };
  const blackKey = { colour: colours.shade, alpha: 1 };
  return {
    lowestRow: view.lowPitch,
    shade: (pitch) => (bassLine !== null && pitch <= bassLine ? belowBass : isBlackKey(pitch) ? blackKey : null),
    rowLine: null,
  };
}

function keyColumnLook(view: ViewState, hoverPitch: number | null, colours: Colours): KeyColumnLook {
  const hover = { colour: colours.note, alpha: 0.3 };
  return {
    background: colours.background,
    blackKeyPx: 0,
    keyLine: null,
    edge: colours.line,
    font: FONT,
    lowestRow: view.lowPitch,
    key: (pitch) => ({
      white: null,
      black: null,
      labels: [
        { text: noteName(pitch, 'sharp'), colour: isBlackKey(pitch) ? colours.muted : colours.ink, align: 'left' },
      ],
      highlight: pitch === hoverPitch ? hover : null,
    }),
  };
}

/** The bass line under its row, where the roll shows it. */
function drawBassLine(ctx: CanvasRenderingContext2D, view: RollView, bassLine: number, colours: Colours): void {
  const y = yOfPitch(view, bassLine) + view.rowPx;
  if (y < 0 || y > view.heightPx) return;
  ctx.fillStyle = colours.muted;
  ctx.fillRect(LAYOUT.keyColumnPx, rollTopPx(LAYOUT) + y, view.widthPx, 1);
}

/** In and out points: the outside dimmed over ruler and roll, each point a line. */
function drawRange(
  ctx: CanvasRenderingContext2D,
  view: RollView,
  range: Marks['range'],
  heightPx: number,
  colours: Colours,
): void {
  const { keyColumnPx, overviewPx } = LAYOUT;
  const right = keyColumnPx + view.widthPx;
  const inX = Math.max(keyColumnPx, keyColumnPx + xOfTime(view, range.inPoint));
  const outX = Math.min(right, keyColumnPx + xOfTime(view, range.outPoint));
  ctx.fillStyle = colours.background;
  ctx.globalAlpha = 0.55;
  if (inX > keyColumnPx) ctx.fillRect(keyColumnPx, overviewPx, inX - keyColumnPx, heightPx - overviewPx);
  if (outX < right)
    ctx.fillRect(Math.max(keyColumnPx, outX), overviewPx, right - Math.max(keyColumnPx, outX), heightPx - overviewPx);
  ctx.globalAlpha = 1;
  ctx.fillStyle = colours.note;
  for (const point of [range.inPoint, range.outPoint]) {
    const x = keyColumnPx + xOfTime(view, point);
    if (x >= keyColumnPx && x <= right) ctx.fillRect(Math.round(x) - 1, overviewPx, 2, heightPx - overviewPx);
  }
}

/** The range as a band in the overview. */
function drawRangeBand(
  ctx: CanvasRenderingContext2D,
  view: RollView,
  range: Marks['range'],
  spanSec: number,
  colours: Colours,
): void {
  const inX = overviewX(view, range.inPoint, spanSec);
  ctx.fillStyle = colours.note;
  ctx.globalAlpha = 0.15;
  ctx.fillRect(LAYOUT.keyColumnPx + inX, 0, overviewX(view, range.outPoint, spanSec) - inX, LAYOUT.overviewPx);
  ctx.globalAlpha = 1;
}

export function drawView(
  ctx: CanvasRenderingContext2D,
  state: ViewState,
  score: ShownScore,
  overview: CanvasImageSource | null,
  beatSec: number,
  marks: Marks,
  colours: Colours,
): void {
  const { widthPx, heightPx } = state;
  if (widthPx <= 0 || heightPx <= 0) return;
  const view = rollView(state);
  ctx.fillStyle = colours.background;
  ctx.fillRect(0, 0, widthPx, heightPx);
  drawRows(ctx, view, LAYOUT, rowsLook(state, marks.bassLine, colours));
  drawGrid(ctx, view, LAYOUT, beatSec, { bar: colours.line, beat: colours.line, quarter: colours.line });
  drawRuler(ctx, view, LAYOUT, beatSec, {
    background: null,
    colour: colours.muted,
    font: FONT,
    tickTopPx: 0,
    thinBarPx: 0,
  });
  const [from, to] = visibleRange(score, view.leftTime, view.leftTime + view.widthPx / view.pxPerTime);
  drawNotes(ctx, view, LAYOUT, score.notes.slice(from, to), NOTES, (note, paint) => {
    paint.colour = noteColour(note, colours);
    paint.alpha = noteAlpha(note, marks.bassLine, 0.42, 0.5);
    if (note.mark === 'moved') paint.outline = colours.moved;
  });
  if (marks.bassLine !== null) drawBassLine(ctx, view, marks.bassLine, colours);
  if (marks.range.active) drawRange(ctx, view, marks.range, heightPx, colours);
  drawKeyColumn(ctx, view, LAYOUT, keyColumnLook(state, marks.hoverPitch, colours));
  drawOverviewStrip(ctx, view, LAYOUT, colours.shade, overview);
  if (marks.range.active) drawRangeBand(ctx, view, marks.range, state.spanSec, colours);
  drawOverviewFrame(ctx, view, LAYOUT, state.spanSec, { colour: colours.ink, alpha: 0.6, minWidthPx: 3 });
  if (marks.positionSec !== null)
    drawPlayhead(ctx, view, LAYOUT, marks.positionSec, state.spanSec, { colour: colours.ink, widthPx: 2 });
}
