import { describe, expect, it } from 'vitest';

import { settings } from '../../site/config';
import { avatarUrl } from '../../account/Avatar';
import { formatAsset, parseAsset, radarShare, sumAssets } from './numbers';
import { bannerText } from './points';
import { rankIcon, rankOf, type Mode } from './ranks';

describe('ranks', () => {
  it.each<[Mode, number, string | null, string]>([
    [1, 999, null, 'RankIcon_None'],
    [1, 1000, '青铜 III', 'RankIcon1_Bronze'],
    [1, 2699, '黄金 I', 'RankIcon3_Gold'],
    [1, 5999, '黑鹰 I', 'RankIcon6_Master'],
    [1, 6500, 'dav巅峰', 'RankIcon7_Legend'],
    [2, 0, '列兵 III', 'MP_RankIcon1_Bronze'],
    [2, 1500, '军士长 I', 'MP_RankIcon3_Gold'],
    [2, 3749, '校官 I', 'MP_RankIcon5_Diamond'],
    [2, 5000, '统帅', 'MP_RankIcon7_Legend'],
    [3, 1150, '黄金 I', 'MajorRank_3'],
    [3, 1850, '赤枭 III', 'MajorRank_7'],
    [3, 2399, '传奇 I', 'MajorRank_8'],
    [3, 9000, '王冠', 'MajorRank_9'],
    [3, -1, null, 'MajorRank_None'],
  ])('mode %s score %s is %s', (mode, score, rank, icon) => {
    expect(rankOf(mode, score)).toBe(rank);
    expect(rankIcon(mode, rank)).toBe(`${settings.siteBase}/RankIcon/${icon}.webp`);
  });
});

describe('record numbers', () => {
  it.each([
    [['1.5B', '500M'], '2.0B'],
    [['1,234', 0], '1.2K'],
    [['-3K', '1k'], '-2.0K'],
    [[999.6, '—'], '1000'],
    [[12, '-'], '12'],
    [['—', '-'], '—'],
    [['2.5t', 'abc'], '2.5T'],
  ])('assets %j add up to %s', (values, shown) => expect(formatAsset(sumAssets(...values))).toBe(shown));

  it('reads asset texts', () => {
    expect([parseAsset('2.5M'), parseAsset(' 1,234 '), parseAsset('x1'), parseAsset(Number.NaN)]).toEqual([
      2.5e6,
      1234,
      null,
      null,
    ]);
  });

  it.each([
    ['combat', '80%', 80],
    ['combat', '120', 100],
    ['wealth', '-5', 0],
    ['search', '', 0],
    ['round_kills', '1', 50],
    ['avg_first_kills', '2', 75],
    ['round_kills', '0', 0],
    ['round_kills', '-1', 0],
  ])('radar %s at %s fills %s', (axis, value, share) => expect(radarShare(axis, value)).toBeCloseTo(share));

  it.each([
    ['//cdn/a.png', 'https://cdn/a.png'],
    ['/avatars/b.webp', `${settings.siteBase}/avatars/b.webp`],
    ['https://x/c.png', 'https://x/c.png'],
    [undefined, ''],
  ])('avatar %s is shown from %s', (value, url) => expect(avatarUrl(value)).toBe(url));
});

describe('points banner', () => {
  it.each([
    [{ balance: null, freeRemaining: 3 }, { kind: 'loading' }],
    [{ balance: 0, freeRemaining: 0 }, { kind: 'signIn' }],
    [
      { balance: 7, freeRemaining: 3 },
      { kind: 'lines', lead: '今日免费还剩 3 / 5 次', detail: '用完后每次消耗 1 积分 · 剩余积分 7' },
    ],
    [
      { balance: 7, freeRemaining: 0 },
      { kind: 'lines', lead: '今日免费次数已用完，每次查询消耗 1 积分', detail: '剩余积分 7' },
    ],
    [
      { balance: 0, freeRemaining: null },
      { kind: 'lines', lead: '每天前 5 次免费，之后每次消耗 1 积分', detail: '剩余积分 0' },
    ],
  ])('%j says %j', (points, text) => expect(bannerText(points)).toEqual(text));
});
