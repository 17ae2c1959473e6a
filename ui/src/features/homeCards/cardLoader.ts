// A home card's data: one request at a time shared by every caller, and the last good answer
// kept for the page's life so a rebuilt home page shows it at once while a fresh one runs.
import { createStore, type Store } from '../../lib/store';

export interface CardState<T> {
  data: T | null;
  loading: boolean;
}

export interface CardLoader<T> {
  store: Store<CardState<T>>;
  refresh(): Promise<void>;
}

export function createCardLoader<T>(fetchData: () => Promise<T>, failureLabel: string): CardLoader<T> {
  const store = createStore<CardState<T>>({ data: null, loading: true });
  let running: Promise<void> | null = null;
  return {
    store,
    refresh() {
      running ??= (async () => {
        store.set((state) => ({ ...state, loading: true }));
        try {
          const data = await fetchData();
          store.set({ data, loading: false });
        } catch (error) {
          console.error(failureLabel, error);
          store.set((state) => ({ ...state, loading: false }));
        } finally {
          running = null;
        }
      })();
      return running;
    },
  };
}
