// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { createPictureLoader } from './mapPictures';
import { CACHE_DATE_KEY, CACHE_FULL_DATE_KEY, CACHE_KEY, loadPasswords } from './passwords';

const TODAY = new Date(2026, 11, 15, 10, 0);
const answer = (s: string) => ({ success: true, passwords: [{ n: '零号大坝', s, m: 'a' }] });

function store(date: { md: string; full?: string }, s: string) {
  localStorage.setItem(CACHE_KEY, JSON.stringify(answer(s)));
  localStorage.setItem(CACHE_DATE_KEY, date.md);
  if (date.full) localStorage.setItem(CACHE_FULL_DATE_KEY, date.full);
}

const serviceSays = (s: string) => vi.fn(async () => new Response(JSON.stringify(answer(s))));
const serviceDown = () => vi.fn(async () => Promise.reject(new TypeError('Failed to fetch')));

describe('daily passwords', () => {
  beforeEach(() => {
    localStorage.clear();
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
  });
  afterEach(() => vi.restoreAllMocks());

  it.each([
    ['nothing stored', null, true],
    ["yesterday's answer", { md: '1214', full: '2026-1214' }, true],
    ['a year-old answer for the same day', { md: '1215', full: '2025-1215' }, true],
    ['an answer without its full date', { md: '1215' }, true],
    ["today's answer", { md: '1215', full: '2026-1215' }, false],
  ])('%s: fetches again = %s', async (_, date, fetches) => {
    if (date) store(date, 'old');
    const fetcher = serviceSays('new');
    const result = await loadPasswords({ now: TODAY, fetcher });
    expect(fetcher).toHaveBeenCalledTimes(fetches ? 1 : 0);
    expect(result.passwords[0].s).toBe(fetches ? 'new' : 'old');
    expect(localStorage.getItem(CACHE_DATE_KEY)).toBe('1215');
    expect(localStorage.getItem(CACHE_FULL_DATE_KEY)).toBe('2026-1215');
  });

  it.each([
    ['the service is down', serviceDown()],
    ['the answer is not usable', vi.fn(async () => new Response('{"success":false,"message":"x"}'))],
    ['the status is not ok', vi.fn(async () => new Response('oops', { status: 500 }))],
  ])(
    "when %s, today's stored answer is shown without an error, and nothing stored is a failure",
    async (_, fetcher) => {
      store({ md: '1215', full: '2026-1215' }, 'kept');
      expect(await loadPasswords({ now: TODAY, fetcher, force: true })).toEqual({
        passwords: answer('kept').passwords,
        failed: false,
      });
      localStorage.clear();
      expect(await loadPasswords({ now: TODAY, fetcher })).toEqual({ passwords: [], failed: true });
    },
  );
});

describe('map pictures', () => {
  it('shares one call, uses cached files where present and retries after a failed call', async () => {
    const images = { 零号大坝: 'https://pic/zero.webp', AZ3: 'https://pic/az3.webp' };
    const cache = vi
      .fn()
      .mockRejectedValueOnce('no cache folder')
      .mockResolvedValueOnce({ AZ3: '/cache/daily-pwd-maps/az3.webp' });
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const load = createPictureLoader(cache, images);
    expect(await load()).toEqual(images);
    const [first, second] = await Promise.all([load(), load()]);
    expect(first).toBe(second);
    expect(first).toEqual({
      零号大坝: images.零号大坝,
      AZ3: `asset://localhost/${encodeURIComponent('/cache/daily-pwd-maps/az3.webp')}`,
    });
    await load();
    expect(cache).toHaveBeenCalledTimes(2);
  });
});
