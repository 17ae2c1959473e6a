// The grid and snapping. A grid of 1/n is 4 / n beats; bars have four beats.
import { MIN_NOTE_BEATS } from './note';

export type GridDivision = 4 | 8 | 16 | 32;
export const GRID_DIVISIONS: readonly GridDivision[] = [4, 8, 16, 32];
export const DEFAULT_GRID: GridDivision = 16;
export const BEATS_PER_BAR = 4;

export function gridBeats(division: GridDivision): number {
  return 4 / division;
}

/** How times and lengths are placed: `grid` in beats, or null when snapping is off (or Alt is
 * held). */
export interface Snap {
  readonly grid: number | null;
}

/** A start: on the nearest grid line when snapping, never before 0. */
export function snapTime(beat: number, snap: Snap): number {
  const t = snap.grid === null ? beat : Math.round(beat / snap.grid) * snap.grid;
  return Math.max(0, t);
}

/** A length: the nearest whole number of grid steps, at least one, when snapping; else at least
 * 0.04 beats. */
export function snapLength(beats: number, snap: Snap): number {
  if (snap.grid === null) return Math.max(MIN_NOTE_BEATS, beats);
  return Math.max(snap.grid, Math.round(beats / snap.grid) * snap.grid);
}

/** An offset (a drag's movement): whole grid steps when snapping. */
export function snapOffset(beats: number, snap: Snap): number {
  return snap.grid === null ? beats : Math.round(beats / snap.grid) * snap.grid;
}
