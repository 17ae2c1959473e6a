// The online list of the page: one paged loader for the page's life, a new generation whenever
// the filter changes.
import { useEffect, useMemo } from 'react';

import { createPagedLoader, type PagedState } from '../../lib/pagedLoader';
import { useStore } from '../../lib/store';
import type { SiteCall } from '../../site/site';
import { favoriteIds } from './libraryState';
import type { Song } from '../../core/song';
import { favoritesAfterPage, fetchSongPage, type ListFilter } from './songList';

export function useOnlineList(filter: ListFilter | null, nickname: string, site: SiteCall) {
  const loader = useMemo(
    () =>
      createPagedLoader<Song>({
        fetchPage: () => Promise.resolve({ items: [], page: 1, totalPages: 1 }),
        idOf: (song) => song.songId,
        onPage: (page, pageNumber) => favoriteIds.set((current) => favoritesAfterPage(current, page.items, pageNumber)),
      }),
    [],
  );
  useEffect(() => () => loader.dispose(), [loader]);

  const key = filter ? JSON.stringify(filter) : null;
  useEffect(() => {
    if (!filter) {
      loader.clear();
      return;
    }
    loader.reset((page) => fetchSongPage((path) => site('GET', path), filter, page, nickname));
    // The key stands for the filter's content; a new object with the same content is no change.
  }, [key, nickname, loader, site]);

  const state: PagedState<Song> = useStore(loader.store);
  /** Replaces fields of a listed song (after a like, a favourite or a comment). */
  const patch = (songId: string, change: Partial<Song> | ((song: Song) => Partial<Song>)) =>
    loader.store.set((current) => ({
      ...current,
      items: current.items.map((song) =>
        song.songId === songId ? { ...song, ...(typeof change === 'function' ? change(song) : change) } : song,
      ),
    }));
  return { state, loader, patch };
}
