// What the library keeps for the page's lifetime: the favourite set and the use counts that
// performances reported.
import { createStore } from '../../lib/store';

export const favoriteIds = createStore<ReadonlySet<string>>(new Set());
export const useCounts = createStore<ReadonlyMap<string, number>>(new Map());

export function setFavorite(songId: string, on: boolean): void {
  favoriteIds.set((current) => {
    if (current.has(songId) === on) return current;
    const next = new Set(current);
    if (on) next.add(songId);
    else next.delete(songId);
    return next;
  });
}

export function setUseCount(songId: string, count: number): void {
  useCounts.set((current) => new Map(current).set(songId, count));
}
