import { afterEach, describe, expect, it, vi } from 'vitest';

import { fakeDesk } from '../../site/fakes.test-support';
import { clearUnread, UNREAD_POLL_MS, unreadStore, watchUnread } from './unread';
import { listWishes, readWish, unreadWishCount, type Wish } from './wishApi';
import { badgeText, emptyText, statusLabel, supportBox, wishForm } from './wishRules';

const wish = (over: Partial<Wish>): Wish => ({ ...readWish({ id: 'w1', status: 'open' })!, ...over });

describe('wish rows', () => {
  it.each([
    [{ status: 'open' }, '已受理', { kind: 'button' }],
    [{ status: 'open', mine: true }, '已受理', { kind: 'label', text: '已+1' }],
    [{ status: 'open', plused: true }, '已受理', { kind: 'label', text: '已+1' }],
    [{ status: 'pending', mine: true }, '待审核', { kind: 'label', text: '审核中' }],
    [{ status: 'completed' }, '已上线', { kind: 'label', text: '已上线' }],
    [{ status: 'rejected' }, '已驳回', { kind: 'label', text: '已驳回' }],
    [{ status: 'withdrawn' }, '已关闭', { kind: 'label', text: '已+1' }],
  ])('%j is labelled %s with support box %j', (over, label, box) => {
    expect(statusLabel(wish(over).status)).toBe(label);
    expect(supportBox(wish(over))).toEqual(box);
  });

  it('reads counts that are never below zero and ignores rows without an id', () => {
    expect(readWish({ id: 7, plusCount: -2 })).toMatchObject({ id: '7', plusCount: 0 });
    expect(readWish({ title: 'x' })).toBeNull();
  });

  it.each([
    [0, '0'],
    [99, '99'],
    [100, '99+'],
  ])('badge for %s is %s', (count, text) => expect(badgeText(count)).toBe(text));

  it.each([
    ['open', 'x', '没有找到相关心愿'],
    ['mine', '', '还没有心愿，提交一首或给别人的心愿 +1'],
    ['completed', '', '还没有已完成的心愿'],
    ['open', '', '暂无已受理的心愿'],
  ] as const)('an empty %s list with query %j says %s', (view, query, text) =>
    expect(emptyText(view, query)).toBe(text),
  );

  it('trims the form and needs a title', () => {
    expect(wishForm({ title: '  ', author: 'a', remark: '' })).toEqual({ error: '请填写曲名' });
    expect(wishForm({ title: ' 晴天 ', author: ' 周 ', remark: 'x'.repeat(250) })).toEqual({
      form: { title: '晴天', author: '周', remark: 'x'.repeat(200) },
    });
  });
});

describe('wish calls', () => {
  afterEach(() => vi.unstubAllGlobals());

  it('asks for a page of 20 with the search text and fails with the message or "请求失败"', async () => {
    const calls = fakeDesk((call) =>
      call.path.includes('mine')
        ? { status: 500, body: { success: false } }
        : { body: { success: true, data: { items: [{ id: 'a' }, { id: 'b' }], page: 1, totalPages: 3 } } },
    );
    const page = await listWishes('completed', 1, '晴 天', new AbortController().signal);
    expect(page).toMatchObject({ page: 1, totalPages: 3 });
    expect(page.items.map((item) => item.id)).toEqual(['a', 'b']);
    expect(calls[0].path).toBe('/api/harmonica/wishes/completed?page=1&limit=20&q=%E6%99%B4+%E5%A4%A9');
    await expect(listWishes('mine', 1, '', new AbortController().signal)).rejects.toThrow('请求失败');
  });
});

describe('unread count', () => {
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  it('asks at once and every 5 minutes while watched, and stops when the last watcher leaves', async () => {
    vi.useFakeTimers();
    let count = 0;
    const calls = fakeDesk(() => ({ body: { success: true, data: { count: (count += 60) } } }));
    const stopFirst = watchUnread(unreadWishCount);
    const stopSecond = watchUnread(unreadWishCount);
    await vi.advanceTimersByTimeAsync(0);
    expect(unreadStore.get()).toBe(60);
    await vi.advanceTimersByTimeAsync(UNREAD_POLL_MS);
    expect(badgeText(unreadStore.get())).toBe('99+');
    stopFirst();
    stopSecond();
    await vi.advanceTimersByTimeAsync(UNREAD_POLL_MS * 3);
    expect(calls).toHaveLength(2);
    clearUnread();
    expect(unreadStore.get()).toBe(0);
  });
});
