// One paged list fed page by page. Every reset starts a new generation: the list and its errors
// are cleared, page 1 is fetched, and answers of older generations are dropped.
import { errorText } from './errorText';
import { createStore, type Store } from './store';

export interface Page<T> {
  items: T[];
  page: number;
  totalPages: number;
}

export interface PagedState<T> {
  generation: number;
  items: T[];
  /** A fetch of this generation is running (page 1 or a later one). */
  loading: boolean;
  /** Page 1 failed: the list is empty and this text is shown with a retry. */
  firstPageError: string | null;
  /** A later page failed: the list stays and that page can be retried. */
  moreFailed: boolean;
  /** The last page loaded; 0 before page 1 arrives. */
  page: number;
  hasMore: boolean;
}

export interface PagedLoaderOptions<T> {
  fetchPage: (page: number, signal: AbortSignal) => Promise<Page<T>>;
  idOf: (item: T) => string;
  /** Called with each accepted page, before the list changes (e.g. to rebuild a favourite set). */
  onPage?: (page: Page<T>, pageNumber: number) => void;
}

export interface PagedLoader<T> {
  store: Store<PagedState<T>>;
  /** Starts a new generation, optionally with another page source. */
  reset(fetchPage?: PagedLoaderOptions<T>['fetchPage']): void;
  /** Loads the next page unless a load runs, nothing is left or page 1 failed. */
  loadMore(): void;
  /** Retries what failed: a new generation after a page-1 failure, else the failed page. */
  retry(): void;
  /** Empties the list without loading (e.g. a tab that needs a login). */
  clear(): void;
  dispose(): void;
}

const idle = <T>(generation: number): PagedState<T> => ({
  generation,
  items: [],
  loading: false,
  firstPageError: null,
  moreFailed: false,
  page: 0,
  hasMore: false,
});

export function createPagedLoader<T>(options: PagedLoaderOptions<T>): PagedLoader<T> {
  const store = createStore<PagedState<T>>(idle(0));
  let fetchPage = options.fetchPage;
  let controller: AbortController | null = null;

  function load(pageNumber: number) {
    const generation = store.get().generation;
    controller = new AbortController();
    const { signal } = controller;
    store.set((state) => ({ ...state, loading: true, moreFailed: false }));
    fetchPage(pageNumber, signal).then(
      (page) => {
        if (signal.aborted || store.get().generation !== generation) return;
        options.onPage?.(page, pageNumber);
        store.set((state) => {
          const items = pageNumber === 1 ? [] : state.items.slice();
          const seen = new Set(items.map(options.idOf));
          for (const item of page.items) {
            const id = options.idOf(item);
            if (seen.has(id)) continue;
            seen.add(id);
            items.push(item);
          }
          return {
            ...state,
            items,
            loading: false,
            page: pageNumber,
            hasMore: page.page < page.totalPages,
          };
        });
      },
      (error: unknown) => {
        if (signal.aborted || store.get().generation !== generation) return;
        store.set((state) =>
          pageNumber === 1
            ? { ...idle<T>(generation), firstPageError: errorText(error, '加载失败') }
            : { ...state, loading: false, moreFailed: true },
        );
      },
    );
  }

  function newGeneration() {
    controller?.abort();
    controller = null;
    store.set((state) => idle(state.generation + 1));
  }

  return {
    store,
    reset(next) {
      if (next) fetchPage = next;
      newGeneration();
      load(1);
    },
    loadMore() {
      const state = store.get();
      if (state.loading || !state.hasMore || state.firstPageError !== null || state.page === 0) return;
      load(state.page + 1);
    },
    retry() {
      const state = store.get();
      if (state.firstPageError !== null) {
        newGeneration();
        load(1);
      } else if (state.moreFailed && !state.loading) {
        load(state.page + 1);
      }
    },
    clear: newGeneration,
    dispose() {
      controller?.abort();
      controller = null;
    },
  };
}

/** Calls `onNear` whenever the sentinel comes within 160 pixels of the visible area. */
export function observeSentinel(sentinel: Element, onNear: () => void, root: Element | null = null): () => void {
  const observer = new IntersectionObserver(
    (entries) => {
      if (entries.some((entry) => entry.isIntersecting)) onNear();
    },
    { root, rootMargin: '160px 0px' },
  );
  observer.observe(sentinel);
  return () => observer.disconnect();
}
