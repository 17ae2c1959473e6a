// The wish calls on the desk service: each yields the envelope's data, or fails with its message.
import { deskRequest, type DeskOptions } from '../../site/desk';
import { isObject, isOk, textMember } from '../../site/envelope';
import type { Page } from '../../lib/pagedLoader';

export type WishStatus = 'pending' | 'open' | 'completed' | 'rejected' | string;

export interface Wish {
  id: string;
  title: string;
  author: string;
  remark: string;
  status: WishStatus;
  reviewReason: string;
  creatorNickname: string;
  mine: boolean;
  plused: boolean;
  plusCount: number;
  unread: boolean;
  songId: string;
}

export type WishView = 'open' | 'completed' | 'mine';

export const WISH_PAGE_SIZE = 20;

const LIST_PATHS: Record<WishView, string> = {
  open: '/api/harmonica/wishes',
  completed: '/api/harmonica/wishes/completed',
  mine: '/api/harmonica/wishes/mine',
};

const text = (value: unknown) => (typeof value === 'string' ? value : typeof value === 'number' ? String(value) : '');

export function readWish(value: unknown): Wish | null {
  if (!isObject(value) || text(value.id) === '') return null;
  const count = Number(value.plusCount);
  return {
    id: text(value.id),
    title: text(value.title),
    author: text(value.author),
    remark: text(value.remark),
    status: text(value.status),
    reviewReason: text(value.reviewReason),
    creatorNickname: text(value.creatorNickname),
    mine: value.mine === true,
    plused: value.plused === true,
    plusCount: Number.isFinite(count) ? Math.max(0, count) : 0,
    unread: value.unread === true,
    songId: text(value.songId),
  };
}

async function wishCall(path: string, options: DeskOptions = {}): Promise<unknown> {
  const answer = await deskRequest<unknown>(path, options);
  if (!isOk(answer.status, answer.json)) throw new Error(textMember(answer.json, 'message') ?? '请求失败');
  return isObject(answer.json) ? answer.json.data : undefined;
}

export async function listWishes(
  view: WishView,
  page: number,
  query: string,
  signal: AbortSignal,
): Promise<Page<Wish>> {
  const params = new URLSearchParams({ page: String(page), limit: String(WISH_PAGE_SIZE) });
  if (query) params.set('q', query);
  const data = await wishCall(`${LIST_PATHS[view]}?${params}`, { signal });
  const items =
    isObject(data) && Array.isArray(data.items)
      ? data.items.map(readWish).filter((wish): wish is Wish => wish !== null)
      : [];
  const totalPages = isObject(data) ? Number(data.totalPages) : 0;
  return { items, page, totalPages: Number.isFinite(totalPages) ? totalPages : page };
}

export async function unreadWishCount(): Promise<number> {
  const data = await wishCall('/api/harmonica/wishes/unread');
  const count = isObject(data) ? Number(data.count ?? 0) : 0;
  return Number.isFinite(count) ? Math.max(0, count) : 0;
}

export async function markWishesRead(): Promise<void> {
  await wishCall('/api/harmonica/wishes/notices/read', { method: 'POST' });
}

export async function submitWish(fields: { title: string; author: string; remark: string }): Promise<Wish | null> {
  return readWish(await wishCall('/api/harmonica/wishes', { method: 'POST', body: fields }));
}

export async function plusWish(id: string): Promise<Wish | null> {
  return readWish(await wishCall(`/api/harmonica/wishes/${encodeURIComponent(id)}/plus`, { method: 'POST' }));
}
