// @vitest-environment jsdom
import { act, useEffect } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { emit } from '../bridge';
import { createStore } from '../lib/store';
import type { SiteCall, SiteResponse } from '../site/site';
import type { Account, AccountState } from '../account/account';
import { AccountProvider } from '../account/AccountContext';
import { LOCAL_SONGS_CHANGED, updateLocalIndex } from '../lib/localIndex';
import { Library } from './Library';
import type { Song } from '../core/song';

const panel: string[] = [];
const requests: Array<{ path: string; resolve: (answer: SiteResponse<unknown>) => void }> = [];

const site: SiteCall = (_method, path) => new Promise((resolve) => requests.push({ path, resolve }));

function Panel({ song }: { song: Song }) {
  useEffect(() => {
    panel.push(`open ${song.songId}`);
    return () => void panel.push(`close ${song.songId}`);
  }, [song.songId]);
  return null;
}

const page = (...ids: string[]): SiteResponse<unknown> => ({
  status: 200,
  ok: true,
  text: '',
  json: {
    success: true,
    data: { items: ids.map((songId) => ({ songId, title: `T${songId}` })), page: 1, totalPages: 1 },
  },
});

let root: Root;
let host: HTMLElement;
let accountStore: ReturnType<typeof createStore<AccountState>>;
const SIGNED_IN: AccountState = { status: 'signedIn', user: { nickname: 'Me', ssid: '1' }, fallbackUrl: null };
const SIGNED_OUT: AccountState = { status: 'signedOut', user: null, fallbackUrl: null };

beforeEach(() => {
  (globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
  vi.stubGlobal(
    'IntersectionObserver',
    class {
      observe() {}
      disconnect() {}
    },
  );
  panel.length = 0;
  requests.length = 0;
  host = document.body.appendChild(document.createElement('div'));
  accountStore = createStore<AccountState>(SIGNED_IN);
  const account = { store: accountStore } as unknown as Account;
  root = createRoot(host);
  act(() =>
    root.render(
      <AccountProvider account={account}>
        <Library site={site} Panel={Panel} />
      </AccountProvider>,
    ),
  );
});

afterEach(() => {
  act(() => root.unmount());
  host.remove();
  vi.unstubAllGlobals();
});

const buttons = (text: string) =>
  [...host.querySelectorAll('button')].filter((button) => button.textContent?.trim() === text);
const answer = async (index: number, reply: SiteResponse<unknown>) => {
  await act(async () => requests[index].resolve(reply));
};

function search(text: string) {
  const input = host.querySelector('input[type=search]') as HTMLInputElement;
  act(() => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(input, text);
    input.dispatchEvent(new Event('input', { bubbles: true }));
  });
  act(() => input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true })));
}

describe('the selected song', () => {
  it('stays while a search loads and closes only once page 1 arrives without it', async () => {
    await answer(0, page('a', 'b'));
    act(() => buttons('查看')[0].click());
    expect(panel).toEqual(['open a']);

    search('b');
    expect(requests.at(-1)!.path).toContain('q=b');
    expect(panel).toEqual(['open a']);
    await answer(requests.length - 1, page('b'));
    expect(panel).toEqual(['open a', 'close a']);
  });

  it('stays when page 1 of another tab still holds it, and a second press closes it', async () => {
    await answer(0, page('a', 'b'));
    act(() => buttons('查看')[1].click());
    act(() => buttons('我的收藏')[0].click());
    expect(requests.at(-1)!.path).toContain('favorites=1');
    await answer(requests.length - 1, page('b', 'c'));
    expect(panel).toEqual(['open b']);
    act(() => buttons('查看')[0].click());
    expect(panel).toEqual(['open b', 'close b']);
  });
});

const record = (localId: string, title: string) => ({
  localId,
  title,
  authorName: '',
  durationMs: 1000,
  bpm: 120,
  fileName: `${title}.mid`,
  createdAt: `2026-01-0${localId}T00:00:00Z`,
  updatedAt: '',
});
const titles = () => [...host.querySelectorAll('[data-song-title]')].map((title) => title.textContent);

describe('the local scores', () => {
  it('are read again when a window says they changed, and the search filters them', async () => {
    localStorage.clear();
    act(() => buttons('本地曲谱')[0].click());
    expect(host.textContent).toContain('还没有本地曲谱，点击右上角添加');
    updateLocalIndex(() => [record('1', 'Moon'), record('2', 'Sun')]);
    await act(() => emit(LOCAL_SONGS_CHANGED));
    expect(titles()).toEqual(['Sun', 'Moon']);
    search('moo');
    expect(titles()).toEqual(['Moon']);
  });
});

describe('without an account', () => {
  beforeEach(async () => {
    localStorage.clear();
    updateLocalIndex(() => [record('1', 'Moon')]);
    await act(() => emit(LOCAL_SONGS_CHANGED));
    await act(async () => accountStore.set(SIGNED_OUT));
  });

  it.each([
    ['全部', [], '需要登录后才能使用口琴曲谱功能', '去登录'],
    ['我的收藏', [], '登录后可收藏曲谱，并在这里快速查看', '登录'],
    ['本地曲谱', ['线上曲谱'], '登录后可查看已上传到线上的曲谱', '登录'],
    ['心愿单', [], '需要登录后才能使用口琴曲谱功能', '去登录'],
  ])('%s %j asks for a sign-in and loads nothing', (tab, switches, text, action) => {
    const before = requests.length;
    act(() => buttons(tab)[0].click());
    for (const label of switches) act(() => buttons(label)[0].click());
    expect(host.textContent).toContain(text);
    expect(buttons(action)).toHaveLength(1);
    expect(host.querySelector('input[type=search]')!.closest('.hidden')).not.toBeNull();
    expect(requests.length).toBe(before);
  });

  it('lists the local scores and opens their panel; signing in loads the online list', async () => {
    act(() => buttons('本地曲谱')[0].click());
    expect(titles()).toEqual(['Moon']);
    expect(buttons('添加')).toHaveLength(1);
    act(() => buttons('查看')[0].click());
    expect(panel).toEqual(['open local:1']);

    const before = requests.length;
    act(() => buttons('全部')[0].click());
    await act(async () => accountStore.set(SIGNED_IN));
    expect(requests.slice(before).map((request) => request.path)).toEqual([
      '/api/harmonica/songs/paged?page=1&limit=20',
    ]);
    expect(panel).toEqual(['open local:1']);
  });

  it('closes the panel of an online song when the account signs out', async () => {
    await act(async () => accountStore.set(SIGNED_IN));
    await answer(requests.length - 1, page('a'));
    act(() => buttons('查看')[0].click());
    await act(async () => accountStore.set(SIGNED_OUT));
    expect(panel).toEqual(['open a', 'close a']);
  });
});
