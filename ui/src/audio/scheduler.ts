// The look-ahead scheduler shared by the preview player and the editor. Every voice scheduled in
// the audio engine costs render time until it ends, and a few thousand pending voices make the
// web view's audio glitch; so only the voices starting within the next seconds are handed to the
// engine, topped up by a timer. Pure: the caller owns the audio context and the timer.
//
// Playing from a position: the caller plans the voices from there (times on the audio clock,
// sorted by start) and takes `startPlan`. Pausing or stopping: the caller cuts its voices and
// drops the state. Seeking, a live change of speed or transposition and the editor's wrap to the
// start: a new plan from the new position and a new `startPlan`, leaving out the voices the
// caller keeps sounding.

/** A planned voice: when it starts and stops on the audio clock, in seconds. */
export interface TimedVoice {
  readonly startSec: number;
  readonly endSec: number;
}

export interface LookaheadState<T extends TimedVoice> {
  readonly plan: readonly T[];
  /** Index of the first voice not handed out yet. */
  readonly next: number;
}

/** How often the timer tops up, and how far ahead it fills (longer while the page is hidden,
 * when the web view slows its timers down). */
export const TOP_UP_INTERVAL_MS = 250;
export const HORIZON_SEC = 2;
export const HIDDEN_HORIZON_SEC = 5;

export function horizonFor(isHidden: boolean): number {
  return isHidden ? HIDDEN_HORIZON_SEC : HORIZON_SEC;
}

/** A plan to play from its first voice; the caller tops up at once. */
export function startPlan<T extends TimedVoice>(plan: readonly T[]): LookaheadState<T> {
  return { plan, next: 0 };
}

/** The voices to start now: those beginning before `nowSec + horizonSec` that were not handed
 * out yet. A voice whose end has already passed (a late timer) is dropped rather than started,
 * so a stalled page never bursts into sound. */
export function topUp<T extends TimedVoice>(
  state: LookaheadState<T>,
  nowSec: number,
  horizonSec: number,
): { state: LookaheadState<T>; due: T[] } {
  const due: T[] = [];
  let next = state.next;
  while (next < state.plan.length && state.plan[next].startSec < nowSec + horizonSec) {
    const voice = state.plan[next++];
    if (voice.endSec > nowSec) due.push(voice);
  }
  return next === state.next ? { state, due } : { state: { plan: state.plan, next }, due };
}
