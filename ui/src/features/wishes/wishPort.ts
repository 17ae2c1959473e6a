// The wish calls as one port: the desk service for the wishes, the main site for the song a
// wish became. The tab and its dialog take it, so a test hands them a fake.
import type { Song } from '../../core/song';
import { readSong } from '../../core/songRules';
import type { Page } from '../../lib/pagedLoader';
import { isOk } from '../../site/envelope';
import { siteRequest } from '../../site/site';
import { listWishes, markWishesRead, plusWish, submitWish, unreadWishCount, type Wish, type WishView } from './wishApi';

export interface WishPort {
  list(view: WishView, page: number, query: string, signal: AbortSignal): Promise<Page<Wish>>;
  unreadCount(): Promise<number>;
  markRead(): Promise<void>;
  submit(fields: { title: string; author: string; remark: string }): Promise<Wish | null>;
  plus(id: string): Promise<Wish | null>;
  /** The song of a completed wish; rejects when it cannot be read. */
  song(songId: string): Promise<Song>;
}

async function fetchSong(songId: string): Promise<Song> {
  const answer = await siteRequest<{ data?: unknown }>('GET', `/api/harmonica/${encodeURIComponent(songId)}`);
  const song = isOk(answer.status, answer.json) ? readSong(answer.json?.data) : null;
  if (!song) throw new Error('曲谱加载失败');
  return song;
}

export const deskWishPort: WishPort = {
  list: listWishes,
  unreadCount: unreadWishCount,
  markRead: markWishesRead,
  submit: submitWish,
  plus: plusWish,
  song: fetchSong,
};
