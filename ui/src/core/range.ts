// The in/out range of a score: the part that the preview plays and the performance sends.
// Derived from the song's stored points each time, never stored itself.

export interface ScoreRange {
  active: boolean;
  inPoint: number;
  outPoint: number;
  duration: number;
  hasIn: boolean;
  hasOut: boolean;
}

const EPSILON = 0.000001;

/** Seconds of one beat; 120 bpm when the tempo is unknown. */
export function beatSec(bpm: number | undefined): number {
  return 60 / (bpm !== undefined && bpm > 0 ? bpm : 120);
}

export function scoreLengthSec(durationMs: number): number {
  return Math.max(0.001, durationMs / 1000);
}

function clampTo(value: number, length: number): number {
  return Math.min(length, Math.max(0, value));
}

export function computeRange(
  inPoint: number | null,
  outPoint: number | null,
  durationMs: number,
  bpm: number | undefined,
): ScoreRange {
  const length = scoreLengthSec(durationMs);
  const inactive: ScoreRange = {
    active: false,
    inPoint: 0,
    outPoint: length,
    duration: length,
    hasIn: false,
    hasOut: false,
  };
  if (inPoint === null && outPoint === null) return inactive;
  const start = inPoint === null ? 0 : clampTo(inPoint, length);
  const end = outPoint === null ? length : clampTo(outPoint, length);
  if (inPoint !== null && outPoint !== null && (end <= start || end - start < 4 * beatSec(bpm) - EPSILON))
    return inactive;
  if (outPoint === null && start >= length - EPSILON) return inactive;
  if (inPoint === null && end <= EPSILON) return inactive;
  if (end - start <= EPSILON) return inactive;
  return {
    active: true,
    inPoint: start,
    outPoint: end,
    duration: end - start,
    hasIn: inPoint !== null,
    hasOut: outPoint !== null,
  };
}

/** A position snapped to the nearest whole beat. */
export function snapToBeat(positionSec: number, bpm: number | undefined): number {
  const beat = beatSec(bpm);
  const snapped = Math.round(positionSec / beat) * beat;
  return Number.isFinite(snapped) ? snapped : 0;
}

/** Why an in and out point cannot stand together, or "" when they can. */
export function rangeError(
  inPoint: number | null,
  outPoint: number | null,
  durationMs: number,
  bpm: number | undefined,
): string {
  if (inPoint === null || outPoint === null) return '';
  const length = scoreLengthSec(durationMs);
  const start = clampTo(inPoint, length);
  const end = clampTo(outPoint, length);
  if (end <= start) return '出点必须晚于入点';
  if (end - start < 4 * beatSec(bpm) - EPSILON) return '入点与出点至少相隔 4 拍';
  return '';
}

/** Minutes and seconds, seconds floored. */
export function formatClock(seconds: number): string {
  const whole = Math.max(0, Math.floor(seconds));
  return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, '0')}`;
}

export function rangeText(range: ScoreRange): string {
  if (!range.active) return '未设区间，播放整首';
  const start = range.hasIn ? formatClock(range.inPoint) : '开头';
  const end = range.hasOut ? formatClock(range.outPoint) : '结尾';
  return `区间 0:00 / ${formatClock(range.duration)} · 入 ${start} · 出 ${end}`;
}
