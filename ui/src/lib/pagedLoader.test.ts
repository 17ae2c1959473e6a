import { describe, expect, it } from 'vitest';

import { createPagedLoader, type Page } from './pagedLoader';

interface Deferred {
  page: number;
  resolve: (page: Page<{ id: string }>) => void;
  reject: (error: unknown) => void;
}

function harness() {
  const calls: Deferred[] = [];
  const loader = createPagedLoader<{ id: string }>({
    fetchPage: (page) => new Promise((resolve, reject) => calls.push({ page, resolve, reject })),
    idOf: (item) => item.id,
  });
  const items = (...ids: string[]) => ids.map((id) => ({ id }));
  const flush = () => new Promise((resolve) => setTimeout(resolve, 0));
  return { calls, loader, items, flush };
}

describe('paged loader', () => {
  it('appends later pages without repeating ids and stops at the last page', async () => {
    const { calls, loader, items, flush } = harness();
    loader.reset();
    calls[0].resolve({ items: items('a', 'b'), page: 1, totalPages: 2 });
    await flush();
    loader.loadMore();
    loader.loadMore();
    expect(calls.map((call) => call.page)).toEqual([1, 2]);
    calls[1].resolve({ items: items('b', 'c'), page: 2, totalPages: 2 });
    await flush();
    expect(loader.store.get().items.map((item) => item.id)).toEqual(['a', 'b', 'c']);
    loader.loadMore();
    expect(calls).toHaveLength(2);
  });

  it('drops the answer of an older generation', async () => {
    const { calls, loader, items, flush } = harness();
    loader.reset();
    calls[0].resolve({ items: items('a'), page: 1, totalPages: 3 });
    await flush();
    loader.loadMore();
    loader.reset();
    calls[1].resolve({ items: items('old'), page: 2, totalPages: 3 });
    calls[2].resolve({ items: items('new'), page: 1, totalPages: 1 });
    await flush();
    expect(loader.store.get().items.map((item) => item.id)).toEqual(['new']);
    expect(loader.store.get().hasMore).toBe(false);
  });

  it('shows a page-1 failure alone and keeps the list when a later page fails', async () => {
    const { calls, loader, items, flush } = harness();
    loader.reset();
    calls[0].reject(new Error(''));
    await flush();
    expect(loader.store.get()).toMatchObject({ items: [], firstPageError: '加载失败', loading: false });
    loader.retry();
    calls[1].resolve({ items: items('a'), page: 1, totalPages: 2 });
    await flush();
    loader.loadMore();
    calls[2].reject(new Error('网络异常'));
    await flush();
    expect(loader.store.get()).toMatchObject({ firstPageError: null, moreFailed: true });
    expect(loader.store.get().items).toHaveLength(1);
    loader.retry();
    expect(calls[3].page).toBe(2);
  });
});
