// @vitest-environment jsdom
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { mountForTest } from '../../lib/mount.test-support';
import { createStore } from '../../lib/store';
import { fakeDesk, type DeskCall } from '../../site/fakes.test-support';
import type { Account, AccountState } from '../../account/account';
import { AccountProvider } from '../../account/AccountContext';
import { WishTab } from './index';

const OPEN_WISH = { id: 'w1', title: '晴天', status: 'open', plusCount: 2 };

function signedIn(): Account {
  const store = createStore<AccountState>({ status: 'signedIn', user: { nickname: 'p', ssid: '1', avatar: '' } } as AccountState);
  return { store } as unknown as Account;
}

const buttons = (container: HTMLElement, text: string) =>
  [...container.querySelectorAll('button')].filter((button) => button.textContent?.trim().startsWith(text));

describe('wish tab', () => {
  let container: HTMLDivElement;
  let view: ReturnType<typeof mountForTest>;
  let calls: DeskCall[];
  let releasePlus: () => void;

  beforeEach(() => {
    vi.stubGlobal('IntersectionObserver', class { observe() {} disconnect() {} });
    calls = fakeDesk(async (call) => {
      if (call.path.startsWith('/api/harmonica/wishes/unread')) return { body: { success: true, data: { count: 120 } } };
      if (call.path.endsWith('/plus')) {
        await new Promise<void>((resolve) => (releasePlus = resolve));
        return { body: { success: true, data: { ...OPEN_WISH, plusCount: 3, plused: true } } };
      }
      if (call.method === 'POST') return { body: { success: true } };
      return { body: { success: true, data: { items: [OPEN_WISH], page: 1, totalPages: 1 } } };
    });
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
        <WishTab query="" onOpenSong={() => undefined} />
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
    expect(calls.filter((call) => call.path.endsWith('/plus'))).toHaveLength(1);
    expect(container.querySelector('[data-wish=w1]')?.textContent).toContain('3已+1');
  });

  it('shows the unread badge on "我的心愿" and marks the notices read once when that view is left', async () => {
    await render();
    const mine = () => buttons(container, '我的心愿')[0];
    expect(mine().textContent).toBe('我的心愿99+');
    await act(async () => mine().click());
    expect(calls.at(-1)?.path).toBe('/api/harmonica/wishes/mine?page=1&limit=20');
    await act(async () => mine().click());
    expect(calls.filter((call) => call.path === '/api/harmonica/wishes/notices/read')).toHaveLength(1);
    expect(mine().textContent).toBe('我的心愿');
  });
});
