// The points balance and today's free queries, shown in the banner of "战绩查询".
import { createStore } from '../../lib/store';
import { isObject, isOk } from '../../site/envelope';
import { siteRequest } from '../../site/site';

export const FREE_PER_DAY = 5;

export interface Points {
  balance: number | null;
  freeRemaining: number | null;
}

export const pointsStore = createStore<Points>({ balance: null, freeRemaining: null });

/** Applies the balance and free allowance an answer brings; values that are not numbers change nothing. */
export function applyPoints(data: unknown): void {
  if (!isObject(data)) return;
  const { balance, free_remaining: free } = data;
  pointsStore.set((current) => ({
    balance: typeof balance === 'number' && Number.isFinite(balance) ? balance : current.balance,
    freeRemaining: typeof free === 'number' && Number.isFinite(free) ? Math.max(0, free) : current.freeRemaining,
  }));
}

/** A refunded free query gives its free use back, never above the daily allowance. */
export function refundFreeQuery(): void {
  pointsStore.set((current) => ({
    ...current,
    freeRemaining: Math.min(FREE_PER_DAY, (current.freeRemaining ?? 0) + 1),
  }));
}

export function markNoFreeQueries(): void {
  pointsStore.set((current) => ({ ...current, freeRemaining: 0 }));
}

/** Loads the balance; an unusable answer or a failure leaves the banner as it is. */
export async function reloadPoints(): Promise<void> {
  try {
    const answer = await siteRequest<{ success?: boolean; data?: unknown }>('GET', '/api/points/balance');
    if (
      isOk(answer.status, answer.json) &&
      isObject(answer.json?.data) &&
      typeof answer.json.data.balance === 'number'
    ) {
      applyPoints(answer.json.data);
    }
  } catch {
    // The banner keeps its last state.
  }
}

export type BannerText = { kind: 'loading' } | { kind: 'signIn' } | { kind: 'lines'; lead: string; detail: string };

/** What the banner says for a balance and free allowance. */
export function bannerText({ balance, freeRemaining: free }: Points): BannerText {
  if (balance === null) return { kind: 'loading' };
  if (free === 0 && balance <= 0) return { kind: 'signIn' };
  if (free !== null && free > 0) {
    return {
      kind: 'lines',
      lead: `今日免费还剩 ${free} / ${FREE_PER_DAY} 次`,
      detail: `用完后每次消耗 1 积分 · 剩余积分 ${balance}`,
    };
  }
  if (free === 0)
    return { kind: 'lines', lead: '今日免费次数已用完，每次查询消耗 1 积分', detail: `剩余积分 ${balance}` };
  return { kind: 'lines', lead: `每天前 ${FREE_PER_DAY} 次免费，之后每次消耗 1 积分`, detail: `剩余积分 ${balance}` };
}
