// How the lists show numbers and the age of a comment.

function withUnit(value: number, unit: number, letter: string): string {
  return `${(Math.round((value / unit) * 10) / 10).toFixed(1).replace(/\.0$/, '')}${letter}`;
}

/** 12,345 → "1.2w", 1,500 → "1.5k", 2,000 → "2k"; smaller values unchanged. */
export function formatCount(value: number): string {
  if (!Number.isFinite(value)) return '0';
  if (value >= 10_000) return withUnit(value, 10_000, 'w');
  if (value >= 1_000) return withUnit(value, 1_000, 'k');
  return String(value);
}

const MINUTE_MS = 60_000;
const HOUR_MS = 60 * MINUTE_MS;
const DAY_MS = 24 * HOUR_MS;
const dateFormat = new Intl.DateTimeFormat('zh-CN');

/** "刚刚", "5 分钟前", "3 小时前", "2 天前", or the date once 30 days have passed. */
export function formatAge(iso: string, nowMs: number): string {
  const thenMs = Date.parse(iso);
  if (Number.isNaN(thenMs)) return '';
  const ageMs = Math.max(0, nowMs - thenMs);
  if (ageMs < MINUTE_MS) return '刚刚';
  if (ageMs < HOUR_MS) return `${Math.floor(ageMs / MINUTE_MS)} 分钟前`;
  if (ageMs < DAY_MS) return `${Math.floor(ageMs / HOUR_MS)} 小时前`;
  if (ageMs < 30 * DAY_MS) return `${Math.floor(ageMs / DAY_MS)} 天前`;
  return dateFormat.format(new Date(thenMs));
}
