import { describe, expect, it } from 'vitest';

import { playStartBeat, positionAt, shouldWrap, startedTransport, stoppedTransport, withTempo } from './transport';

describe('transport', () => {
  it.each([
    ['from the cue', 4, 16, 4],
    ['from 0 when the cue is at the end', 15.99, 16, 0],
    ['from 0 when the cue is past the end', 20, 16, 0],
    ['from 0 for an empty score', 3, 0.05, 0],
  ])('plays %s', (_, cue, end, expected) => {
    expect(playStartBeat(cue, end)).toBe(expected);
  });

  it('moves at bpm / 60 beats a second and keeps its beat over a tempo change', () => {
    const playing = startedTransport(120, 4, 100);
    expect(positionAt(playing, 101.5)).toBe(7);
    expect(positionAt(playing, 99)).toBe(4);
    const slower = withTempo(playing, 60, 101.5);
    expect([positionAt(slower, 101.5), positionAt(slower, 103.5), slower.speed]).toEqual([7, 9, 1]);
    expect(positionAt(stoppedTransport(120, 3), 500)).toBe(3);
  });

  it.each([
    [16, 16, true],
    [15.9, 16, false],
    [1, 0.04, false],
  ])('at beat %d of a score ending at %d wraps: %s', (position, end, expected) => {
    expect(shouldWrap(position, end)).toBe(expected);
  });
});
