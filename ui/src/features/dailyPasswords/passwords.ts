// Today's map passwords: fetched from the daily password service and kept in local storage for
// the calendar day. The stored answer also carries its full date, so a year-old answer for the
// same month and day is never taken for today's.
import { settings } from '../../site/config';
import { isObject } from '../../site/envelope';
import { readKey, removeKey, writeKey } from '../../lib/storage';

export interface MapPassword {
  /** Map name, also the key into the picture table. */
  n: string;
  /** The password shown. */
  s: string;
  /** Tells the entries apart. */
  m: string;
}

export const CACHE_KEY = 'map_password_cache';
export const CACHE_DATE_KEY = 'map_password_cache_date';
export const CACHE_FULL_DATE_KEY = 'map_password_cache_full_date';

export interface PasswordResult {
  passwords: MapPassword[];
  failed: boolean;
}

const pad = (value: number) => String(value).padStart(2, '0');

/** The local date as month and day, four digits (14 December is "1214"). */
export function monthDayKey(now: Date): string {
  return pad(now.getMonth() + 1) + pad(now.getDate());
}

export function fullDateKey(now: Date): string {
  return `${now.getFullYear()}-${monthDayKey(now)}`;
}

function entriesOf(answer: unknown): MapPassword[] | null {
  if (!isObject(answer) || answer.success !== true || !Array.isArray(answer.passwords)) return null;
  return answer.passwords.filter(isObject).map((entry) => ({
    n: String(entry.n ?? ''),
    s: String(entry.s ?? ''),
    m: String(entry.m ?? ''),
  }));
}

function removeStored(): void {
  for (const key of [CACHE_KEY, CACHE_DATE_KEY, CACHE_FULL_DATE_KEY]) removeKey(key);
}

/** Today's stored answer; anything stored on another day is removed. */
function readStored(now: Date): MapPassword[] | null {
  const raw = readKey(CACHE_KEY);
  if (raw === null) return null;
  if (readKey(CACHE_DATE_KEY) !== monthDayKey(now) || readKey(CACHE_FULL_DATE_KEY) !== fullDateKey(now)) {
    removeStored();
    return null;
  }
  try {
    return entriesOf(JSON.parse(raw));
  } catch {
    return null;
  }
}

async function fetchAnswer(fetcher: typeof fetch): Promise<{ raw: string; passwords: MapPassword[] }> {
  const response = await fetcher(`${settings.dailyBase}/daily_pwd/`);
  if (!response.ok) throw new Error(`HTTP ${response.status}`);
  const raw = await response.text();
  const passwords = entriesOf(JSON.parse(raw));
  if (!passwords) throw new Error('每日密码服务没有给出可用的答复');
  return { raw, passwords };
}

/** Today's passwords: the stored answer unless `force`, else a fresh fetch that is then stored. */
export async function loadPasswords({
  force = false,
  now = new Date(),
  fetcher = fetch,
}: { force?: boolean; now?: Date; fetcher?: typeof fetch } = {}): Promise<PasswordResult> {
  const stored = readStored(now);
  if (stored && !force) return { passwords: stored, failed: false };
  try {
    const { raw, passwords } = await fetchAnswer(fetcher);
    writeKey(CACHE_KEY, raw);
    writeKey(CACHE_DATE_KEY, monthDayKey(now));
    writeKey(CACHE_FULL_DATE_KEY, fullDateKey(now));
    return { passwords, failed: false };
  } catch (error) {
    console.error('获取每日密码失败:', error);
    return stored ? { passwords: stored, failed: false } : { passwords: [], failed: true };
  }
}
