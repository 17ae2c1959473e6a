// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';

import { allowModalDialogs } from '../../lib/mount.test-support';
import { createStore } from '../../lib/store';
import type { SiteCall } from '../../site/site';
import type { Account, AccountState } from '../../account/account';
import { AccountProvider } from '../../account/AccountContext';
import { CommentsDialog } from './CommentsDialog';
import type { Song } from '../../core/song';

const calls: Array<{ method: string; path: string; body: unknown }> = [];
let reply: (method: string, path: string) => unknown = () => ({});

const site: SiteCall = async (method, path, body) => {
  calls.push({ method, path, body });
  return { status: 200, ok: true, text: '', json: reply(method, path) };
};

const comment = (id: number, userId: string, extra: Record<string, unknown> = {}) => ({
  id,
  user_id: userId,
  userNickname: `n${id}`,
  created_at: '2026-01-01T00:00:00Z',
  status: 'active',
  content: `c${id}`,
  parentId: null,
  replies: [],
  replyCount: 0,
  ...extra,
});
const replies = [2, 3, 4].map((id) => comment(id, 'other', { parentId: 1 }));
const firstPage = {
  success: true,
  data: { list: [comment(1, 'other', { replies, replyCount: 5 }), comment(9, 'me')], totalCount: 2 },
};

let root: Root;
let host: HTMLElement;
const counts: number[] = [];

beforeEach(() => {
  (globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
  allowModalDialogs();
  calls.length = 0;
  counts.length = 0;
  host = document.body.appendChild(document.createElement('div'));
  const store = createStore<AccountState>({
    status: 'signedIn',
    user: { nickname: 'Me', ssid: 'me' },
    fallbackUrl: null,
  });
  root = createRoot(host);
  const song = { songId: 's1', commentCount: 2 } as Song;
  reply = (_method, path) =>
    path.includes('parentId')
      ? {
          success: true,
          data: {
            list: [...replies, comment(5, 'x', { parentId: 1 }), comment(6, 'x', { parentId: 1 })],
            totalCount: 5,
          },
        }
      : firstPage;
  return act(async () =>
    root.render(
      <AccountProvider account={{ store } as unknown as Account}>
        <CommentsDialog
          site={site}
          song={song}
          onClose={() => undefined}
          onCommentCount={(delta) => counts.push(delta)}
        />
      </AccountProvider>,
    ),
  );
});

afterEach(() => {
  act(() => root.unmount());
  host.remove();
});

const button = (text: string) =>
  [...host.querySelectorAll('button')].find((entry) => entry.textContent?.trim() === text || entry.title === text)!;
const shownIds = () =>
  [...host.querySelectorAll('[data-comment-id]')].map((entry) => entry.getAttribute('data-comment-id'));

describe('the comments dialog', () => {
  it('offers all replies when more exist than shown, and files a reply to a reply under its parent', async () => {
    expect(host.querySelector('h2')!.textContent).toBe('评论 (2)');
    expect(shownIds()).toEqual(['1', '2', '3', '4', '9']);
    await act(async () => button('展开全部 5 条回复').click());
    expect(shownIds()).toEqual(['1', '2', '3', '4', '5', '6', '9']);
    expect(calls.at(-1)!.path).toBe('/api/harmonica/comment?songId=s1&parentId=1&page=1&limit=50');

    act(() => (host.querySelectorAll('[data-comment-id="3"] button')[0] as HTMLButtonElement).click());
    expect((host.querySelector('textarea') as HTMLTextAreaElement).placeholder).toBe('回复 n3...');
    const area = host.querySelector('textarea')!;
    act(() => {
      Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value')!.set!.call(area, '  hi ');
      area.dispatchEvent(new Event('input', { bubbles: true }));
    });
    reply = () => ({ success: true, data: comment(7, 'me', { parentId: 1, content: 'hi', replyToNickname: 'n3' }) });
    await act(async () => button('发送').click());
    expect(calls.at(-1)!.body).toEqual({
      songId: 's1',
      content: 'hi',
      parentId: '1',
      replyToCommentId: '3',
      replyToUserId: 'other',
      replyToNickname: 'n3',
    });
    expect(shownIds()).toEqual(['1', '2', '3', '4', '5', '6', '7', '9']);
    expect(counts).toEqual([]);
  });

  it("deletes only the player's own comment after confirming, lowers the count and reloads", async () => {
    expect(host.querySelectorAll('button[title="删除评论"]')).toHaveLength(1);
    act(() => button('删除评论').click());
    expect(host.textContent).toContain('删除此评论将同时删除其下所有回复，此操作无法撤销。');
    reply = (method) =>
      method === 'DELETE' ? { success: true } : { success: true, data: { list: [], totalCount: 0 } };
    await act(async () => button('确认删除').click());
    expect(calls.map((call) => `${call.method} ${call.path}`).slice(-2)).toEqual([
      'DELETE /api/harmonica/comment/9',
      'GET /api/harmonica/comment?songId=s1&page=1&limit=10',
    ]);
    expect(counts).toEqual([-1]);
    expect(host.textContent).toContain('暂无评论，来发表第一条吧');
  });
  it('opens with the cursor in the text box; Enter starts a new line and Ctrl+Enter sends', async () => {
    const area = host.querySelector('textarea')!;
    expect(document.activeElement).toBe(area);
    act(() => {
      Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value')!.set!.call(area, 'nice');
      area.dispatchEvent(new Event('input', { bubbles: true }));
    });
    const enter = (ctrlKey: boolean) =>
      act(
        async () =>
          void area.dispatchEvent(
            new KeyboardEvent('keydown', { key: 'Enter', ctrlKey, bubbles: true, cancelable: true }),
          ),
      );
    await enter(false);
    expect(calls.filter((call) => call.method === 'POST')).toEqual([]);
    reply = () => ({ success: true, data: comment(8, 'me', { content: 'nice' }) });
    await enter(true);
    expect(calls.filter((call) => call.method === 'POST').map((call) => call.body)).toEqual([
      {
        songId: 's1',
        content: 'nice',
        parentId: null,
        replyToCommentId: null,
        replyToUserId: null,
        replyToNickname: null,
      },
    ]);
    expect(shownIds()[0]).toBe('8');
  });
});
