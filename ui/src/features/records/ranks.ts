// Game modes, rank tables and rank icons of the record view.
import { settings } from '../../site/config';

export type Mode = 1 | 2 | 3;

export const MODES: ReadonlyArray<{ mode: Mode; label: string }> = [
  { mode: 1, label: '烽火地带' },
  { mode: 2, label: '全面战场' },
  { mode: 3, label: '黑潮爆破' },
];

/** A mode value as the labels read it: anything but 2 or 3 counts as 1. */
export function asMode(value: unknown): Mode {
  const n = Number(value);
  return n === 2 || n === 3 ? n : 1;
}

export function modeLabel(mode: unknown): string {
  return MODES[asMode(mode) - 1].label;
}

type RankRow = readonly [number, string];

function ladder(scores: number[], names: string[]): RankRow[] {
  return scores.map((score, index) => [score, names[index]] as const);
}

const tiers = (names: string[], levels: string[]) => names.flatMap((name) => levels.map((level) => `${name} ${level}`));

const RANKS: Record<Mode, RankRow[]> = {
  1: ladder(
    [
      1000, 1150, 1300, 1450, 1600, 1750, 1900, 2100, 2300, 2500, 2700, 2900, 3100, 3300, 3500, 3750, 4000, 4250, 4500,
      4750, 5000, 5250, 5500, 5750, 6000,
    ],
    [
      ...tiers(['青铜', '白银'], ['III', 'II', 'I']),
      ...tiers(['黄金', '铂金'], ['IV', 'III', 'II', 'I']),
      ...tiers(['钻石', '黑鹰'], ['V', 'IV', 'III', 'II', 'I']),
      'dav巅峰',
    ],
  ),
  2: ladder(
    [
      0, 150, 300, 450, 600, 750, 900, 1100, 1300, 1500, 1700, 1900, 2100, 2300, 2500, 2750, 3000, 3250, 3500, 3750,
      4000, 4250, 4500, 4750, 5000,
    ],
    [
      ...tiers(['列兵', '上等兵'], ['III', 'II', 'I']),
      ...tiers(['军士长', '尉官'], ['IV', 'III', 'II', 'I']),
      ...tiers(['校官', '将军'], ['V', 'IV', 'III', 'II', 'I']),
      '统帅',
    ],
  ),
  3: ladder(
    Array.from({ length: 25 }, (_, index) => index * 100),
    [
      ...tiers(['青铜', '白银', '黄金'], ['IV', 'III', 'II', 'I']),
      ...tiers(['铂金', '钻石', '赤枭', '传奇'], ['III', 'II', 'I']),
      '王冠',
    ],
  ),
};

/** The rank of a score: the last row whose minimum is not above it; null below the first row. */
export function rankOf(mode: Mode, score: number): string | null {
  if (!Number.isFinite(score)) return null;
  let rank: string | null = null;
  for (const [minimum, name] of RANKS[mode]) if (minimum <= score) rank = name;
  return rank;
}

const ICONS: Record<Mode, { prefixes: string[]; icons: string[]; top: [string, string]; none: string }> = {
  1: {
    prefixes: ['青铜', '白银', '黄金', '铂金', '钻石', '黑鹰'],
    icons: [
      'RankIcon1_Bronze',
      'RankIcon2_Silver',
      'RankIcon3_Gold',
      'RankIcon4_Platinum',
      'RankIcon5_Diamond',
      'RankIcon6_Master',
    ],
    top: ['dav巅峰', 'RankIcon7_Legend'],
    none: 'RankIcon_None',
  },
  2: {
    prefixes: ['列兵', '上等兵', '军士长', '尉官', '校官', '将军'],
    icons: [
      'MP_RankIcon1_Bronze',
      'MP_RankIcon2_Silver',
      'MP_RankIcon3_Gold',
      'MP_RankIcon4_Platinum',
      'MP_RankIcon5_Diamond',
      'MP_RankIcon6_Master',
    ],
    top: ['统帅', 'MP_RankIcon7_Legend'],
    none: 'MP_RankIcon_None',
  },
  3: {
    prefixes: ['青铜', '白银', '黄金', '铂金', '钻石', '赤枭', '传奇'],
    icons: ['MajorRank_1', 'MajorRank_2', 'MajorRank_3', 'MajorRank_4', 'MajorRank_5', 'MajorRank_7', 'MajorRank_8'],
    top: ['王冠', 'MajorRank_9'],
    none: 'MajorRank_None',
  },
};

/** The address of a rank's icon on the main site. */
export function rankIcon(mode: Mode, rank: string | null): string {
  const table = ICONS[mode];
  let icon = table.none;
  if (rank === table.top[0]) icon = table.top[1];
  else if (rank) {
    const index = table.prefixes.findIndex((prefix) => rank.startsWith(prefix));
    if (index >= 0) icon = table.icons[index];
  }
  const path = `/RankIcon/${icon}.webp`;
  return path.startsWith('http') ? path : settings.siteBase + path;
}
