import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { choosePage, guardDeveloperPages, pageStore } from './pageSwitch';

beforeEach(() => {
  vi.useFakeTimers();
  pageStore.set({ chosen: 'home', shown: 'home', fading: false });
});
afterEach(() => vi.useRealTimers());

describe('page switch', () => {
  it('highlights at once, swaps the content after 150 ms, and ignores the current page', () => {
    choosePage('settings');
    expect(pageStore.get()).toEqual({ chosen: 'settings', shown: 'home', fading: true });
    vi.advanceTimersByTime(149);
    expect(pageStore.get().shown).toBe('home');
    vi.advanceTimersByTime(1);
    expect(pageStore.get()).toEqual({ chosen: 'settings', shown: 'settings', fading: false });
    const before = pageStore.get();
    choosePage('settings');
    expect(pageStore.get()).toBe(before);
  });

  it.each([
    ['search', 'search'],
    ['nowhere', 'home'],
  ])('page id %j shows %j', (id, shown) => {
    choosePage('settings');
    vi.advanceTimersByTime(150);
    choosePage(id);
    vi.advanceTimersByTime(150);
    expect(pageStore.get().shown).toBe(shown);
  });

  it('sends anyone but the developer home at once from a developer page, even mid-fade', () => {
    choosePage('account-test');
    vi.advanceTimersByTime(150);
    guardDeveloperPages(true);
    expect(pageStore.get().shown).toBe('account-test');
    guardDeveloperPages(false);
    expect(pageStore.get()).toEqual({ chosen: 'home', shown: 'home', fading: false });

    choosePage('tools');
    guardDeveloperPages(false);
    vi.advanceTimersByTime(500);
    expect(pageStore.get()).toEqual({ chosen: 'home', shown: 'home', fading: false });
  });
});
