// Which page of which list the library asks the site for, and how its answer is read.
import type { Page } from '../../lib/pagedLoader';
import { cutCodePoints } from '../../logs/redact';
import { isObject, isOk } from '../../site/envelope';
import { siteErrorText } from '../../site/errors';
import type { SiteResponse } from '../../site/site';
import type { Difficulty, Song } from '../../core/song';
import { readSong, type SortOrder } from '../../core/songRules';

export type LibraryTab = 'all' | 'favorites' | 'local' | 'wishes';
/** The "本地曲谱" tab shows the local scores or the player's own uploads. */
export type LocalView = 'local' | 'online';

export interface ListFilter {
  tab: LibraryTab;
  localView: LocalView;
  sort: SortOrder | null;
  difficulties: readonly Difficulty[];
  officialOnly: boolean;
  query: string;
}

export const PAGE_SIZE = 20;
export const MAX_QUERY_CHARS = 40;

/** The applied search text: trimmed and cut to 40 code points. */
export function applyQuery(text: string): string {
  return cutCodePoints(text.trim(), MAX_QUERY_CHARS);
}

export const showsMyUploads = (filter: ListFilter) => filter.tab === 'local' && filter.localView === 'online';

/** The site path of one page of an online list. */
export function listPath(filter: ListFilter, page: number): string {
  const params = new URLSearchParams({ page: String(page), limit: String(PAGE_SIZE) });
  if (showsMyUploads(filter)) return `/api/harmonica/mine?${params}`;
  params.set('sort', filter.tab === 'all' ? (filter.sort ?? '') : 'hot');
  if (!params.get('sort')) params.delete('sort');
  if (filter.difficulties.length > 0) params.set('difficulty', [...filter.difficulties].sort().join(','));
  if (filter.tab === 'favorites') params.set('favorites', '1');
  if (filter.tab === 'all' && filter.officialOnly) params.set('official', '1');
  const query = applyQuery(filter.query);
  if (query) params.set('q', query);
  return `/api/harmonica/songs/paged?${params}`;
}

export type SiteGet = (path: string) => Promise<SiteResponse<unknown>>;

/** Fetches one page; rejects with the text the list shows. My uploads name the player as author. */
export async function fetchSongPage(
  get: SiteGet,
  filter: ListFilter,
  page: number,
  nickname: string,
): Promise<Page<Song>> {
  const mine = showsMyUploads(filter);
  const fallback = mine ? '我的曲谱加载失败' : '曲谱列表加载失败';
  const answer = await get(listPath(filter, page));
  const data = isObject(answer.json) ? answer.json.data : undefined;
  if (!isOk(answer.status, answer.json) || !isObject(data)) throw new Error(siteErrorText(answer.json, fallback));
  const raw = Array.isArray(data.items) ? data.items : [];
  const items = raw.map((item) => readSong(item, mine ? nickname : '')).filter((song): song is Song => song !== null);
  const number = (value: unknown, otherwise: number) => (typeof value === 'number' ? value : otherwise);
  return { items, page: number(data.page, page), totalPages: number(data.totalPages, page) };
}

/** The favourite set after a page: page 1 starts it afresh, later pages add to it. */
export function favoritesAfterPage(
  current: ReadonlySet<string>,
  items: readonly Song[],
  pageNumber: number,
): Set<string> {
  const next = pageNumber === 1 ? new Set<string>() : new Set(current);
  for (const song of items) if (song.favorited) next.add(song.songId);
  return next;
}

/** Local scores matching the search: title, author or any tag containing it, ignoring case. */
export function filterLocal(songs: readonly Song[], query: string): Song[] {
  const needle = applyQuery(query).toLowerCase();
  if (!needle) return [...songs];
  const has = (text: string | undefined) => (text ?? '').toLowerCase().includes(needle);
  return songs.filter((song) => has(song.title) || has(song.authorName) || (song.tags ?? []).some(has));
}
