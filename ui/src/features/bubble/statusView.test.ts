import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { PerformanceStatus } from '../performance/status';
import { formatLength } from '../../lib/duration';
import { createStatusView, statusText } from './statusView';

const status = (phase: PerformanceStatus['phase'], extra: Partial<PerformanceStatus> = {}): PerformanceStatus => ({
  phase,
  message: '',
  ...extra,
});

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('status text', () => {
  it.each([
    [status('fetching', { message: 'x' }), '正在加载曲谱'],
    [status('loaded'), '曲谱加载成功'],
    [status('waiting'), '按 F9 开始播放'],
    [status('waiting', { message: '切到游戏窗口' }), '切到游戏窗口'],
    [status('playing', { elapsed_ms: 61_499, duration_ms: 125_500 }), '1:01 / 2:06'],
    [status('playing', { elapsed_ms: 1000 }), '播放中'],
    [status('paused', { elapsed_ms: 500, duration_ms: 9_000 }), '已暂停 0:01 / 0:09'],
    [status('paused'), '已暂停，按 F9 继续'],
    [status('done'), '演奏结束'],
    [status('stopped'), '已停止'],
    [status('error', { message: '  ' }), '演奏失败'],
    [status('error', { message: '找不到游戏窗口' }), '找不到游戏窗口'],
  ])('%j reads %j', (given, text) => {
    expect(statusText(given, 'F9')).toBe(text);
  });

  it('never shows a negative clock', () => {
    expect(formatLength(-5000)).toBe('0:00');
  });
});

describe('the status view', () => {
  it('starts with the answer of the native side unless an event came first', () => {
    const answered = createStatusView(vi.fn());
    expect(statusText(answered.store.get().status, 'F8')).toBe('');
    answered.onAnswer(status('waiting', { play_key: 'F5' }));
    expect(statusText(answered.store.get().status, answered.store.get().labels.play)).toBe('按 F5 开始播放');

    const heardFirst = createStatusView(vi.fn());
    heardFirst.onStatus(status('playing', { elapsed_ms: 3000, duration_ms: 4000 }));
    heardFirst.onAnswer(status('waiting'));
    expect(heardFirst.store.get().status?.phase).toBe('playing');

    const nothingSent = createStatusView(vi.fn());
    nothingSent.onAnswer(null);
    expect(statusText(nothingSent.store.get().status, 'F8')).toBe('正在加载曲谱');
  });

  it('takes key labels from statuses and from a shortcut set with a play label', () => {
    const view = createStatusView(vi.fn());
    expect(view.store.get().labels).toEqual({ play: 'F8', slower: 'F6', faster: 'F7' });
    view.onStatus(status('waiting', { play_key: 'F1', slower_key: 'F2', faster_key: 'F3' }));
    view.onShortcuts({ play: { label: '' }, slower: { label: 'Q' } });
    expect(view.store.get().labels).toEqual({ play: 'F1', slower: 'F2', faster: 'F3' });
    view.onShortcuts({ play: { label: 'P' }, slower: { label: 'Q' }, faster: { label: 'W' } });
    expect(view.store.get().labels).toEqual({ play: 'P', slower: 'Q', faster: 'W' });
  });

  it('shows the speed for 1800 ms after the latest change and drops it when the performance ends', () => {
    const view = createStatusView(vi.fn());
    view.onAnswer(status('playing'));
    view.onSpeed(1.25);
    expect(view.store.get().speed).toEqual({ slower: 'F6', speed: '1.25×', faster: 'F7' });
    vi.advanceTimersByTime(1000);
    view.onSpeed(0.5);
    vi.advanceTimersByTime(1700);
    expect(view.store.get().speed?.speed).toBe('0.50×');
    vi.advanceTimersByTime(100);
    expect(view.store.get().speed).toBeNull();
    view.onSpeed(Number.NaN);
    expect(view.store.get().speed).toBeNull();
    view.onSpeed(1);
    view.onStatus(status('error'));
    expect(view.store.get().speed).toBeNull();
  });

  it('closes 2200 ms after the performance ended, unless a new performance starts', () => {
    const close = vi.fn();
    const view = createStatusView(close);
    view.onAnswer(status('done'));
    vi.advanceTimersByTime(2000);
    view.onStatus(status('fetching'));
    vi.advanceTimersByTime(5000);
    expect(close).not.toHaveBeenCalled();

    view.onStatus(status('done'));
    vi.advanceTimersByTime(2000);
    view.onStatus(status('fetching'));
    vi.advanceTimersByTime(5000);
    expect(close).not.toHaveBeenCalled();

    view.onStatus(status('stopped'));
    vi.advanceTimersByTime(1000);
    view.onStatus(status('stopped'));
    vi.advanceTimersByTime(1200);
    expect(close).toHaveBeenCalledOnce();

    view.onStatus(status('error'));
    vi.advanceTimersByTime(5000);
    expect(close).toHaveBeenCalledOnce();
  });
});
