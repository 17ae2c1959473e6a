// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from 'vitest';

import { createStore } from '../lib/store';
import type { AccountState } from './account';
import { rememberAuthorName, storedAuthorName } from './authorName';

describe('the author name kept for the editor', () => {
  beforeEach(() => localStorage.clear());

  it('follows sign-in and sign-out and leaves the name alone while the account settles', () => {
    const store = createStore<AccountState>({
      status: 'signedIn',
      user: { nickname: '小明', ssid: '1', avatar: '' },
      fallbackUrl: null,
    });
    const stop = rememberAuthorName(store);
    expect(storedAuthorName()).toBe('小明');
    store.set((s) => ({ ...s, status: 'restoring' }));
    expect(storedAuthorName()).toBe('小明');
    store.set({ status: 'signedOut', user: null, fallbackUrl: null });
    expect(storedAuthorName()).toBe('');
    stop();
  });
});
