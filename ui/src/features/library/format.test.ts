import { describe, expect, it } from 'vitest';

import { formatLength } from '../../lib/duration';
import { formatAge, formatCount } from './format';

describe('counters, lengths and ages', () => {
  it.each([
    [0, '0'],
    [999, '999'],
    [1000, '1k'],
    [1550, '1.6k'],
    [9999, '10k'],
    [10_000, '1w'],
    [12_345, '1.2w'],
    [1_000_000, '100w'],
  ])('count %d shows as %s', (value, text) => {
    expect(formatCount(value)).toBe(text);
  });

  it.each([
    [0, '0:00'],
    [1499, '0:01'],
    [59_500, '1:00'],
    [754_000, '12:34'],
  ])('length %d ms shows as %s', (ms, text) => {
    expect(formatLength(ms)).toBe(text);
  });

  const now = Date.parse('2026-03-31T12:00:00Z');
  it.each([
    ['2026-03-31T11:59:30Z', '刚刚'],
    ['2026-03-31T11:55:00Z', '5 分钟前'],
    ['2026-03-31T09:00:00Z', '3 小时前'],
    ['2026-03-29T12:00:00Z', '2 天前'],
    ['2026-03-01T12:00:01Z', '29 天前'],
    ['not a date', ''],
  ])('age of %s', (iso, text) => {
    expect(formatAge(iso, now)).toBe(text);
  });

  it('shows the date once 30 days have passed', () => {
    expect(formatAge('2026-02-01T12:00:00Z', now)).toBe(
      new Intl.DateTimeFormat('zh-CN').format(new Date('2026-02-01T12:00:00Z')),
    );
  });
});
