import { describe, expect, it } from 'vitest';

import {
  HORIZON_SEC,
  horizonFor,
  type LookaheadState,
  startPlan,
  TOP_UP_INTERVAL_MS,
  type TimedVoice,
  topUp,
} from './scheduler';

interface Voice extends TimedVoice {
  index: number;
}

/** A note every `stepSec` from audio time `atSec`, each `lengthSec` long. */
function plan(count: number, atSec: number, stepSec = 0.1, lengthSec = 0.3): Voice[] {
  return Array.from({ length: count }, (_, index) => ({
    index,
    startSec: atSec + index * stepSec,
    endSec: atSec + index * stepSec + lengthSec,
  }));
}

/** Runs the timer from `fromSec` to `toSec`, recording what each tick starts and how many
 * voices are pending in the engine (started but not yet ended) at most. */
function runTimer(
  state: LookaheadState<Voice>,
  fromSec: number,
  toSec: number,
  started: Voice[][],
  tickSec = TOP_UP_INTERVAL_MS / 1000,
) {
  let peakPending = 0;
  const all: Voice[] = started.flat();
  for (let now = fromSec; now <= toSec + 1e-9; now += tickSec) {
    const result = topUp(state, now, HORIZON_SEC);
    state = result.state;
    started.push(result.due);
    all.push(...result.due);
    peakPending = Math.max(peakPending, all.filter((v) => v.endSec > now).length);
  }
  return { state, peakPending };
}

describe('look-ahead scheduler', () => {
  it('hands every voice out once, never more than the horizon ahead', () => {
    const voices = plan(2000, 0.04);
    const ticks: Voice[][] = [];
    const { peakPending } = runTimer(startPlan(voices), 0, 205, ticks);
    expect(ticks.flat().map((v) => v.index)).toEqual(voices.map((v) => v.index));
    ticks.forEach((due, tick) => {
      for (const voice of due) expect(voice.startSec).toBeLessThan(tick * 0.25 + HORIZON_SEC);
    });
    // 2 s ahead plus one tick at 10 notes a second, plus the few still sounding
    expect(peakPending).toBeLessThanOrEqual(26);
    expect(ticks[0].length).toBe(20);
  });

  it.each([
    ['an on-time timer starts the first voices', 0, [0, 1, 2]],
    ['a late timer drops the voices already over and starts the rest', 0.45, [2, 3, 4, 5]],
  ])('%s', (_, nowSec, expected) => {
    const { due } = topUp(startPlan(plan(6, 0)), nowSec, 0.25);
    expect(due.map((v) => v.index)).toEqual(expected);
  });

  it('changes nothing when no voice is due', () => {
    const state = startPlan(plan(3, 10));
    expect(topUp(state, 0, HORIZON_SEC)).toEqual({ state, due: [] });
  });

  it('pauses, seeks and resumes by planning again from the new position', () => {
    // Score of 100 notes at 0.1 s steps; at 1x speed, audio time = anchor + (score t − from).
    const score = Array.from({ length: 100 }, (_, i) => i * 0.1);
    const planFrom = (fromScoreSec: number, atAudioSec: number) =>
      score
        .map((t, index) => ({
          index,
          startSec: atAudioSec + t - fromScoreSec,
          endSec: atAudioSec + t - fromScoreSec + 0.3,
        }))
        .filter((v) => v.startSec >= atAudioSec - 0.0001);
    const started: Voice[][] = [];
    runTimer(startPlan(planFrom(0, 0.04)), 0, 1, started);
    const beforePause = started.flat().map((v) => v.index);
    expect(beforePause.at(-1)).toBe(29); // handed out up to 1 s + 2 s ahead
    // Paused at score time 1 s: the player cuts every voice and drops its state. Resuming 5 s
    // later plans from the paused position at the new audio time.
    const resumed: Voice[][] = [];
    runTimer(startPlan(planFrom(1, 6.04)), 6, 6.5, resumed);
    expect(resumed.flat()[0]).toMatchObject({ index: 10, startSec: 6.04 });
    // A seek to 8 s: the next top-up starts at note 80, nothing from before it.
    const sought = topUp(startPlan(planFrom(8, 7.02)), 7, HORIZON_SEC).due;
    expect(sought.map((v) => v.index)).toEqual(Array.from({ length: 20 }, (_, i) => 80 + i));
  });

  it('looks further ahead while the page is hidden', () => {
    expect([horizonFor(false), horizonFor(true)]).toEqual([2, 5]);
  });
});
