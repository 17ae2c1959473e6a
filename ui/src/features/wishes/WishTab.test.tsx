// @vitest-environment jsdom
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { mountForTest } from '../../lib/mount.test-support';
import { createStore } from '../../lib/store';
import type { Account, AccountState } from '../../account/account';
import { AccountProvider } from '../../account/AccountContext';
import { WishTab } from './index';
import { readWish } from './wishApi';
import type { WishPort } from './wishPort';

const OPEN_WISH = { id: 'w1', title: '晴天', status: 'open', plusCount: 2 };

function signedIn(): Account {
  const store = createStore<AccountState>({
    status: 'signedIn',
    user: { nickname: 'p', ssid: '1', avatar: '' },
  } as AccountState);
  return { store } as unknown as Account;
}

const buttons = (container: HTMLElement, text: string) =>
  [...container.querySelectorAll('button')].filter((button) => button.textContent?.trim().startsWith(text));

describe('wish tab', () => {
  let container: HTMLDivElement;
  let view: ReturnType<typeof mountForTest>;
  let calls: string[];
  let releasePlus: () => void;
  const port: WishPort = {
    list: async (wishView, page) => {
      calls.push(`list ${wishView} ${page}`);
      return { items: [readWish(OPEN_WISH)!], page, totalPages: 1 };
    },
    unreadCount: async () => 120,
    markRead: async () => void calls.push('mark read'),
    submit: async () => null,
    plus: async (id) => {
      calls.push(`plus ${id}`);
      await new Promise<void>((resolve) => (releasePlus = resolve));
      return readWish({ ...OPEN_WISH, plusCount: 3, plused: true });
    },
    song: () => Promise.reject(new Error('曲谱加载失败')),
  };

  beforeEach(() => {
    vi.stubGlobal(
      'IntersectionObserver',
      class {
        observe() {}
        disconnect() {}
      },
    );
    calls = [];
    view = mountForTest();
    container = view.container;
  });

  afterEach(() => {
    view.unmount();
    vi.unstubAllGlobals();
  });

  const render = () =>
    view.render(
      <AccountProvider account={signedIn()}>
        <WishTab query="" onOpenSong={() => undefined} port={port} />
      </AccountProvider>,
    );

  it('sends one "+1" at a time and shows the returned count', async () => {
    await render();
    const plus = buttons(container, '+1')[0];
    await act(async () => {
      plus.click();
      plus.click();
    });
    await act(async () => releasePlus());
    expect(calls.filter((call) => call.startsWith('plus'))).toEqual(['plus w1']);
    expect(container.querySelector('[data-wish=w1]')?.textContent).toContain('3已+1');
  });

  it('shows the unread badge on "我的心愿" and marks the notices read once when that view is left', async () => {
    await render();
    const mine = () => buttons(container, '我的心愿')[0];
    expect(mine().textContent).toBe('我的心愿99+');
    await act(async () => mine().click());
    expect(calls.at(-1)).toBe('list mine 1');
    await act(async () => mine().click());
    expect(calls.filter((call) => call === 'mark read')).toHaveLength(1);
    expect(mine().textContent).toBe('我的心愿');
  });
});
