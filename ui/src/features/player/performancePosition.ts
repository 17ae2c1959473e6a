// Where a running performance stands in score seconds, from its last status and speed: the
// reported elapsed time (plus the in point when a range is played), advancing with real time
// times the play speed while it plays.
import type { PerformanceStatus } from '../../lib/performanceStatus';

export interface PerformanceClock {
  phase: PerformanceStatus['phase'];
  elapsedSec: number;
  /** performance.now() of the report. */
  atMs: number;
  speed: number;
}

export function performanceSeconds(
  clock: PerformanceClock | null,
  nowMs: number,
  inPoint: number | null,
): number | null {
  if (!clock || clock.phase === 'done' || clock.phase === 'stopped' || clock.phase === 'error') return null;
  const base = clock.elapsedSec + (inPoint ?? 0);
  return clock.phase === 'playing' ? base + ((nowMs - clock.atMs) / 1000) * clock.speed : base;
}
