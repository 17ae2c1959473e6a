import { describe, expect, it } from 'vitest';
import { computeRange, rangeError, rangeText, snapToBeat } from './range';

describe('score range', () => {
  // A 60 s song at 120 bpm: four beats are 2 s.
  it.each([
    ['no points', null, null, false, 0, 60],
    ['both points', 10, 20, true, 10, 20],
    ['only an in point', 10, null, true, 10, 60],
    ['only an out point', null, 30, true, 0, 30],
    ['points beyond the end are clamped', 50, 90, true, 50, 60],
    ['out before in', 20, 10, false, 0, 60],
    ['shorter than four beats', 10, 11.5, false, 0, 60],
    ['in point at the end', 60, null, false, 0, 60],
    ['out point at the start', null, 0, false, 0, 60],
  ])('%s', (_, inPoint, outPoint, active, start, end) => {
    const range = computeRange(inPoint, outPoint, 60_000, 120);
    expect([range.active, range.inPoint, range.outPoint]).toEqual([active, start, end]);
  });

  it('snaps to the nearest beat and checks the pair', () => {
    expect(snapToBeat(10.2, 120)).toBe(10);
    expect(snapToBeat(Number.NaN, 120)).toBe(0);
    expect(rangeError(10, 11.5, 60_000, 120)).toBe('入点与出点至少相隔 4 拍');
    expect(rangeError(10, 9, 60_000, 120)).toBe('出点必须晚于入点');
    expect(rangeError(10, null, 60_000, 120)).toBe('');
  });

  it('describes the range', () => {
    expect(rangeText(computeRange(null, null, 60_000, 120))).toBe('未设区间，播放整首');
    expect(rangeText(computeRange(65.5, null, 180_000, 120))).toBe('区间 0:00 / 1:54 · 入 1:05 · 出 结尾');
    expect(rangeText(computeRange(null, 30, 60_000, 120))).toBe('区间 0:00 / 0:30 · 入 开头 · 出 0:30');
  });
});
