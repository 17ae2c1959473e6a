// Drawing the score view. Pure over its inputs: only the notes of the visible window are drawn
// per frame (binary search on starts); the whole-song overview is drawn once into its own canvas
// and copied.
import { isBlackKey, noteName } from '../../core/noteNames';
import { visibleRange, type ShownNote, type ShownScore } from './displayNotes';
import { KEY_COLUMN_PX, OVERVIEW_PX, ROW_PX, RULER_PX, rollTop, rollWidth, rowY, xOfSec, type ViewState } from './layout';

export interface Colours {
  background: string;
  ink: string;
  muted: string;
  line: string;
  shade: string;
  note: string;
}

export interface Marks {
  range: { active: boolean; inPoint: number; outPoint: number };
  bassLine: number | null;
  positionSec: number | null;
  hoverPitch: number | null;
}

function noteAlpha(note: ShownNote, bassLine: number | null, base: number, scale: number): number {
  const alpha = base + scale * Math.min(1, note.velocity / 127);
  if (note.kind === 'solid') return alpha;
  return alpha * (note.kind === 'bassGhost' || (bassLine !== null && note.pitch <= bassLine) ? 0.28 : 0.38);
}

function noteColour(note: ShownNote, colours: Colours): string {
  return note.kind === 'bassGhost' ? colours.muted : colours.note;
}

/** The whole song in a strip: drawn when notes, size or theme change. */
export function drawOverview(ctx: CanvasRenderingContext2D, widthPx: number, score: ShownScore, spanSec: number, lowPitch: number, highPitch: number, colours: Colours): void {
  ctx.clearRect(0, 0, widthPx, OVERVIEW_PX);
  const scaleX = widthPx / spanSec;
  const rows = Math.max(1, highPitch - lowPitch + 1);
  const rowH = (OVERVIEW_PX - 4) / rows;
  for (const note of score.notes) {
    ctx.globalAlpha = noteAlpha(note, null, 0.55, 0.35);
    ctx.fillStyle = noteColour(note, colours);
    ctx.fillRect(note.t * scaleX, 2 + (highPitch - note.pitch) * rowH, Math.max(1, note.dur * scaleX), Math.max(1, rowH));
  }
  ctx.globalAlpha = 1;
}

function gridStepSec(beatSec: number, pxPerSec: number): number {
  const beatPx = beatSec * pxPerSec;
  if (beatPx >= 36) return beatSec / 4;
  if (beatPx >= 14) return beatSec;
  return beatSec * 4;
}

export function drawView(
  ctx: CanvasRenderingContext2D,
  view: ViewState,
  score: ShownScore,
  overview: CanvasImageSource | null,
  beatSec: number,
  marks: Marks,
  colours: Colours,
): void {
  const { widthPx, heightPx } = view;
  if (widthPx <= 0 || heightPx <= 0) return;
  const rollW = rollWidth(view);
  const top = rollTop();
  ctx.fillStyle = colours.background;
  ctx.fillRect(0, 0, widthPx, heightPx);

  // Rows: black-key rows and the rows at or below the bass line are shaded.
  for (let pitch = view.topPitch; rowY(view, pitch) < heightPx && pitch >= view.lowPitch; pitch--) {
    const y = rowY(view, pitch);
    const belowBass = marks.bassLine !== null && pitch <= marks.bassLine;
    if (!isBlackKey(pitch) && !belowBass) continue;
    ctx.fillStyle = belowBass ? colours.muted : colours.shade;
    ctx.globalAlpha = belowBass ? 0.12 : 1;
    ctx.fillRect(KEY_COLUMN_PX, y, rollW, ROW_PX);
  }
  ctx.globalAlpha = 1;

  // Grid and ruler.
  const endSec = view.scrollSec + rollW / view.pxPerSec;
  const step = gridStepSec(beatSec, view.pxPerSec);
  const barSec = beatSec * 4;
  ctx.fillStyle = colours.line;
  for (let index = Math.floor(view.scrollSec / step); index * step <= endSec; index++) {
    const x = Math.round(xOfSec(view, index * step));
    if (x >= KEY_COLUMN_PX) ctx.fillRect(x, top, 1, heightPx - top);
  }
  ctx.font = '10px sans-serif';
  ctx.textBaseline = 'middle';
  for (let bar = Math.max(0, Math.floor(view.scrollSec / barSec)); bar * barSec <= endSec; bar++) {
    const x = xOfSec(view, bar * barSec);
    if (x < KEY_COLUMN_PX) continue;
    ctx.fillStyle = colours.muted;
    ctx.fillRect(Math.round(x), OVERVIEW_PX, 1, RULER_PX);
    ctx.fillText(String(bar + 1), x + 3, OVERVIEW_PX + RULER_PX / 2);
  }

  // Notes of the visible window only.
  ctx.save();
  ctx.beginPath();
  ctx.rect(KEY_COLUMN_PX, top, rollW, heightPx - top);
  ctx.clip();
  const [from, to] = visibleRange(score, view.scrollSec, endSec);
  for (let i = from; i < to; i++) {
    const note = score.notes[i];
    const x = xOfSec(view, note.t);
    const w = Math.max(2, note.dur * view.pxPerSec - 1);
    if (x + w < KEY_COLUMN_PX) continue;
    const y = rowY(view, note.pitch);
    if (y + ROW_PX < top || y > heightPx) continue;
    ctx.globalAlpha = noteAlpha(note, marks.bassLine, 0.42, 0.5);
    ctx.fillStyle = noteColour(note, colours);
    ctx.fillRect(x, y + 1, w, ROW_PX - 2);
  }
  ctx.globalAlpha = 1;
  if (marks.bassLine !== null) {
    ctx.fillStyle = colours.muted;
    ctx.fillRect(KEY_COLUMN_PX, rowY(view, marks.bassLine) + ROW_PX, rollW, 1);
  }
  ctx.restore();

  // In and out points: the outside dimmed over ruler and roll.
  if (marks.range.active) {
    const inX = Math.max(KEY_COLUMN_PX, xOfSec(view, marks.range.inPoint));
    const outX = Math.min(widthPx, xOfSec(view, marks.range.outPoint));
    ctx.fillStyle = colours.background;
    ctx.globalAlpha = 0.55;
    if (inX > KEY_COLUMN_PX) ctx.fillRect(KEY_COLUMN_PX, OVERVIEW_PX, inX - KEY_COLUMN_PX, heightPx - OVERVIEW_PX);
    if (outX < widthPx) ctx.fillRect(Math.max(KEY_COLUMN_PX, outX), OVERVIEW_PX, widthPx - Math.max(KEY_COLUMN_PX, outX), heightPx - OVERVIEW_PX);
    ctx.globalAlpha = 1;
    ctx.fillStyle = colours.note;
    for (const x of [xOfSec(view, marks.range.inPoint), xOfSec(view, marks.range.outPoint)]) {
      if (x >= KEY_COLUMN_PX && x <= widthPx) ctx.fillRect(Math.round(x) - 1, OVERVIEW_PX, 2, heightPx - OVERVIEW_PX);
    }
  }

  // Key column.
  ctx.fillStyle = colours.background;
  ctx.fillRect(0, top, KEY_COLUMN_PX, heightPx - top);
  for (let pitch = view.topPitch; rowY(view, pitch) < heightPx && pitch >= view.lowPitch; pitch--) {
    const y = rowY(view, pitch);
    if (pitch === marks.hoverPitch) {
      ctx.fillStyle = colours.note;
      ctx.globalAlpha = 0.3;
      ctx.fillRect(0, y, widthPx, ROW_PX);
      ctx.globalAlpha = 1;
    }
    ctx.fillStyle = isBlackKey(pitch) ? colours.muted : colours.ink;
    ctx.fillText(noteName(pitch, 'sharp'), 3, y + ROW_PX / 2);
  }
  ctx.fillStyle = colours.line;
  ctx.fillRect(KEY_COLUMN_PX - 1, top, 1, heightPx - top);

  // Overview with the visible part framed and the range as a band.
  ctx.fillStyle = colours.shade;
  ctx.fillRect(0, 0, widthPx, OVERVIEW_PX);
  if (overview) ctx.drawImage(overview, KEY_COLUMN_PX, 0, rollW, OVERVIEW_PX);
  const overviewX = (sec: number) => KEY_COLUMN_PX + (sec / view.spanSec) * rollW;
  if (marks.range.active) {
    ctx.fillStyle = colours.note;
    ctx.globalAlpha = 0.15;
    ctx.fillRect(overviewX(marks.range.inPoint), 0, overviewX(marks.range.outPoint) - overviewX(marks.range.inPoint), OVERVIEW_PX);
    ctx.globalAlpha = 1;
  }
  ctx.strokeStyle = colours.ink;
  ctx.globalAlpha = 0.6;
  ctx.strokeRect(overviewX(view.scrollSec) + 0.5, 0.5, Math.max(2, overviewX(endSec) - overviewX(view.scrollSec) - 1), OVERVIEW_PX - 1);
  ctx.globalAlpha = 1;

  // Playhead.
  if (marks.positionSec !== null) {
    const x = xOfSec(view, marks.positionSec);
    if (x >= KEY_COLUMN_PX && x <= widthPx) {
      ctx.fillStyle = colours.ink;
      ctx.fillRect(Math.round(x), OVERVIEW_PX, 2, heightPx - OVERVIEW_PX);
    }
    ctx.fillRect(Math.round(overviewX(marks.positionSec)), 0, 1, OVERVIEW_PX);
  }
}
