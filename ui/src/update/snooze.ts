// "近七天不再提示": a snoozed version is not offered by the periodic check for 7 days.

export const SNOOZE_KEY = 'version_update_snooze';
export const SNOOZE_MS = 604_800_000;

type Store = Pick<Storage, 'getItem' | 'setItem'>;

// Snoozed when the stored record names exactly this version and its time has not passed; a
// missing or unreadable record snoozes nothing.
export function isSnoozed(store: Store, version: string, now: number): boolean {
  try {
    const record: unknown = JSON.parse(store.getItem(SNOOZE_KEY) ?? 'null');
    if (typeof record !== 'object' || record === null) return false;
    const { version: snoozed, until } = record as Record<string, unknown>;
    return snoozed === version && typeof until === 'number' && now < until;
  } catch {
    return false;
  }
}

export function snooze(store: Store, version: string, now: number): void {
  try {
    store.setItem(SNOOZE_KEY, JSON.stringify({ version, until: now + SNOOZE_MS }));
  } catch {
    // Storage that refuses to write leaves the version to be offered again.
  }
}
