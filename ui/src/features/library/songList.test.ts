import { describe, expect, it } from 'vitest';

import { createPagedLoader } from '../../lib/pagedLoader';
import type { SiteResponse } from '../../site/site';
import type { Song } from '../../core/song';
import { applyQuery, favoritesAfterPage, fetchSongPage, filterLocal, listPath, type ListFilter } from './songList';

const base: ListFilter = {
  tab: 'all',
  localView: 'local',
  sort: null,
  difficulties: [],
  officialOnly: false,
  query: '',
};
const answer = (status: number, json: unknown): SiteResponse<unknown> => ({
  status,
  ok: status >= 200 && status < 300,
  json,
  text: '',
});
const ok = (items: unknown[], page = 1, totalPages = 1) =>
  answer(200, { success: true, data: { items, page, totalPages, limit: 20, total: items.length } });

describe('song list requests', () => {
  it.each<[string, Partial<ListFilter>, number, string]>([
    ['all, nothing chosen', {}, 1, '/api/harmonica/songs/paged?page=1&limit=20'],
    [
      'all with sort, difficulties sorted, official and a query',
      { sort: 'plays', difficulties: ['hard', 'easy'], officialOnly: true, query: '  晨景 ' },
      2,
      '/api/harmonica/songs/paged?page=2&limit=20&sort=plays&difficulty=easy%2Chard&official=1&q=%E6%99%A8%E6%99%AF',
    ],
    [
      'favourites sort by heat and ignore the official toggle',
      { tab: 'favorites', sort: 'time', officialOnly: true },
      1,
      '/api/harmonica/songs/paged?page=1&limit=20&sort=hot&favorites=1',
    ],
    ['my uploads', { tab: 'local', localView: 'online', query: 'x' }, 3, '/api/harmonica/mine?page=3&limit=20'],
  ])('%s', (_name, change, page, path) => {
    expect(listPath({ ...base, ...change }, page)).toBe(path);
  });

  it('cuts the search to 40 code points after trimming', () => {
    const fifty = '𝄞'.repeat(50);
    expect(Array.from(applyQuery(`  ${fifty} `))).toHaveLength(40);
    expect(new URLSearchParams(listPath({ ...base, query: fifty }, 1).split('?')[1]).get('q')).toBe('𝄞'.repeat(40));
  });

  it('normalises my uploads and names the player as their author', async () => {
    const get = async () =>
      ok([
        { songId: '  ' },
        { songId: 'a1', title: ' ', reviewStatus: 'weird', songStatus: 'revoked' },
        { songId: 'b2', title: 'T', authorName: 'Other', likeCount: 3, liked: true },
      ]);
    const page = await fetchSongPage(get, { ...base, tab: 'local', localView: 'online' }, 1, 'Me');
    expect(
      page.items.map((song) => [
        song.songId,
        song.title,
        song.authorName,
        song.likeCount,
        song.liked,
        song.reviewStatus,
        song.songStatus,
      ]),
    ).toEqual([
      ['a1', '未命名曲谱', 'Me', 0, false, undefined, 'revoked'],
      ['b2', 'T', 'Other', 3, true, undefined, undefined],
    ]);
  });

  it.each<[string, SiteResponse<unknown>, Partial<ListFilter>, string]>([
    ['the answer message', answer(500, { success: false, message: '服务忙' }), {}, '服务忙'],
    ['an expired login', answer(401, { success: false, error: 'invalid_token', message: 'x' }), {}, '登录已失效'],
    ['the list fallback', answer(200, { success: false }), {}, '曲谱列表加载失败'],
    ['the uploads fallback', answer(502, null), { tab: 'local', localView: 'online' }, '我的曲谱加载失败'],
  ])('fails with %s', async (_name, reply, change, text) => {
    await expect(fetchSongPage(async () => reply, { ...base, ...change }, 1, '')).rejects.toThrow(text);
  });

  it('starts the favourite set afresh on page 1 and extends it later', () => {
    const songs = (...ids: Array<[string, boolean]>) =>
      ids.map(([songId, favorited]) => ({ songId, favorited }) as Song);
    const first = favoritesAfterPage(new Set(['stale']), songs(['a', true], ['b', false]), 1);
    expect([...first]).toEqual(['a']);
    expect([...favoritesAfterPage(first, songs(['c', true]), 2)]).toEqual(['a', 'c']);
  });

  it('drops a page-2 answer once the sort changed', async () => {
    const pending: Array<{ path: string; resolve: (reply: SiteResponse<unknown>) => void }> = [];
    const get = (path: string) => new Promise<SiteResponse<unknown>>((resolve) => pending.push({ path, resolve }));
    const loader = createPagedLoader<Song>({
      fetchPage: () => Promise.reject(new Error('unused')),
      idOf: (song) => song.songId,
    });
    const flush = () => new Promise((resolve) => setTimeout(resolve, 0));
    loader.reset((page) => fetchSongPage(get, base, page, ''));
    pending[0].resolve(ok([{ songId: 'a' }], 1, 3));
    await flush();
    loader.loadMore();
    const byTime = { ...base, sort: 'time' as const };
    loader.reset((page) => fetchSongPage(get, byTime, page, ''));
    pending[1].resolve(ok([{ songId: 'late' }], 2, 3));
    pending[2].resolve(ok([{ songId: 'z' }], 1, 1));
    await flush();
    expect(pending[2].path).toContain('sort=time');
    expect(loader.store.get().items.map((song) => song.songId)).toEqual(['z']);
  });

  it('filters local scores by title, author or tag, ignoring case', () => {
    const songs = [
      { songId: 'local:1', title: 'Moon River', authorName: 'A', tags: [] },
      { songId: 'local:2', title: 'x', authorName: 'moonlight', tags: [] },
      { songId: 'local:3', title: 'y', authorName: 'B', tags: ['MOON'] },
      { songId: 'local:4', title: 'z', authorName: 'C' },
    ] as unknown as Song[];
    expect(filterLocal(songs, ' moon ').map((song) => song.songId)).toEqual(['local:1', 'local:2', 'local:3']);
  });
});
