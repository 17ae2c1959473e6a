// Reading and showing the record's numbers: asset texts with suffixes, radar shares.

const SUFFIXES: Record<string, number> = { K: 1e3, M: 1e6, B: 1e9, T: 1e12 };

/** An asset value: a number, or a text such as "1,234", "2.5M" or "-3K"; null when missing. */
export function parseAsset(value: unknown): number | null {
  if (typeof value === 'number') return Number.isFinite(value) ? value : null;
  if (typeof value !== 'string') return null;
  const text = value.trim().replace(/,/g, '');
  if (text === '' || text === '—' || text === '-') return null;
  const match = /^([-+]?\d*\.?\d+)([kmbt]?)$/i.exec(text);
  if (!match) return null;
  return Number(match[1]) * (match[2] ? SUFFIXES[match[2].toUpperCase()] : 1);
}

/** A sum as shown: one decimal and a suffix from 1,000 up, otherwise rounded. */
export function formatAsset(value: number | null): string {
  if (value === null || !Number.isFinite(value)) return '—';
  const size = Math.abs(value);
  for (const suffix of ['T', 'B', 'M', 'K']) {
    if (size >= SUFFIXES[suffix]) return `${(value / SUFFIXES[suffix]).toFixed(1)}${suffix}`;
  }
  return String(Math.round(value));
}

/** The sum of asset values; missing ones are left out, and nothing present gives null. */
export function sumAssets(...values: unknown[]): number | null {
  const present = values.map(parseAsset).filter((value): value is number => value !== null);
  return present.length ? present.reduce((a, b) => a + b, 0) : null;
}

/** A stat as shown: text as it is, finite numbers as they are, anything else "—". */
export function statText(value: unknown): string {
  if (typeof value === 'number') return Number.isFinite(value) ? String(value) : '—';
  if (typeof value === 'string' && value.trim() !== '') return value;
  return '—';
}

/** Axes whose value is a count plotted as 100 × (1 − 2^−v) rather than a percentage. */
const COUNT_AXES = new Set(['round_kills', 'avg_first_kills']);

/** The share of the radar's radius (0–100) that an axis value fills. */
export function radarShare(axis: string, value: unknown): number {
  const number = Number(
    String(value ?? '')
      .trim()
      .replace(/%$/, ''),
  );
  if (!Number.isFinite(number) || String(value ?? '').trim() === '') return 0;
  if (COUNT_AXES.has(axis)) return number <= 0 ? 0 : 100 * (1 - 2 ** -number);
  return Math.min(100, Math.max(0, number));
}
