import { describe, expect, it, vi } from 'vitest';

import { createCardLoader } from './cardLoader';
import { formatThousands, qualityColour } from './format';

describe('market card formats', () => {
  it.each([
    [1234, '1,234'],
    [13800000, '13,800,000'],
    [-3000, '-3,000'],
    [Number.NaN, '—'],
    [Number.POSITIVE_INFINITY, '—'],
  ])('%s shows as %s', (value, shown) => expect(formatThousands(value)).toBe(shown));

  it.each([
    [0, '#989898'],
    [2.4, '#08A173'],
    [4, '#7F59B3'],
    [6, '#B33E3E'],
    [9, '#B33E3E'],
    [Number.NaN, '#989898'],
  ])('grade %s has colour %s', (grade, colour) => expect(qualityColour(grade)).toBe(colour));
});

describe('card loader', () => {
  it('shares a running request and keeps the last good answer after a failure', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const fetchData = vi.fn().mockResolvedValueOnce('first').mockRejectedValueOnce(new Error('down'));
    const loader = createCardLoader(fetchData, '获取本周一个亿失败:');
    await Promise.all([loader.refresh(), loader.refresh()]);
    expect(fetchData).toHaveBeenCalledTimes(1);
    await loader.refresh();
    expect(loader.store.get()).toEqual({ data: 'first', loading: false });
    expect(console.error).toHaveBeenCalledWith('获取本周一个亿失败:', expect.any(Error));
  });
});
