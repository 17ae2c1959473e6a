// What the performance bubble shows: the status text by phase, the speed for 1800 ms after a
// speed change, and closing itself 2200 ms after the performance ended. The bubble is drawn
// after the start has sent its first statuses, so it begins with the status the native side
// answers, unless an event has come first.
import { formatLength } from '../../lib/duration';
import { createStore, type Store } from '../../lib/store';
import { LOADING_STATUS, type PerformanceStatus } from '../../lib/performanceStatus';

export const SPEED_SHOWN_MS = 1800;
export const CLOSE_AFTER_END_MS = 2200;

export interface KeyLabels {
  play: string;
  slower: string;
  faster: string;
}

export interface StatusView {
  /** Null until the answer or the first event: the bubble shows no text of its own meanwhile. */
  status: PerformanceStatus | null;
  labels: KeyLabels;
  speed: { slower: string; speed: string; faster: string } | null;
}

const blank = (text: string) => text.trim() === '';

export function statusText(status: PerformanceStatus | null, playLabel: string): string {
  if (!status) return '';
  const { elapsed_ms: elapsed, duration_ms: duration, message } = status;
  const position =
    elapsed !== undefined && duration !== undefined ? `${formatLength(elapsed)} / ${formatLength(duration)}` : null;
  switch (status.phase) {
    case 'fetching':
      return '正在加载曲谱';
    case 'loaded':
      return '曲谱加载成功';
    case 'waiting':
      return blank(message) ? `按 ${playLabel} 开始播放` : message;
    case 'playing':
      return position ?? '播放中';
    case 'paused':
      return position ? `已暂停 ${position}` : `已暂停，按 ${playLabel} 继续`;
    case 'done':
      return '演奏结束';
    case 'stopped':
      return '已停止';
    case 'error':
      return blank(message) ? '演奏失败' : message;
    default:
      return blank(message) ? '演奏状态' : message;
  }
}

function labelsFrom(status: PerformanceStatus, current: KeyLabels): KeyLabels {
  return {
    play: status.play_key || current.play,
    slower: status.slower_key || current.slower,
    faster: status.faster_key || current.faster,
  };
}

interface ShortcutEntry {
  label?: unknown;
}

export interface StatusViewModel {
  store: Store<StatusView>;
  onStatus(status: PerformanceStatus): void;
  /** The native side's last status (null before any); an event heard earlier is newer. */
  onAnswer(status: PerformanceStatus | null): void;
  onSpeed(speed: unknown): void;
  onShortcuts(set: unknown): void;
  dispose(): void;
}

export function createStatusView(close: () => void): StatusViewModel {
  const store = createStore<StatusView>({
    status: null,
    labels: { play: 'F8', slower: 'F6', faster: 'F7' },
    speed: null,
  });
  let speedTimer: ReturnType<typeof setTimeout> | undefined;
  let closeTimer: ReturnType<typeof setTimeout> | undefined;

  const patch = (next: Partial<StatusView>) => store.set((view) => ({ ...view, ...next }));

  function onStatus(status: PerformanceStatus): void {
    const ended = status.phase === 'done' || status.phase === 'stopped';
    if (ended || status.phase === 'error') {
      clearTimeout(speedTimer);
      patch({ speed: null });
    }
    if (ended && closeTimer === undefined) {
      closeTimer = setTimeout(close, CLOSE_AFTER_END_MS);
    } else if (!ended) {
      clearTimeout(closeTimer);
      closeTimer = undefined;
    }
    patch({ status, labels: labelsFrom(status, store.get().labels) });
  }

  function onAnswer(status: PerformanceStatus | null): void {
    if (store.get().status === null) onStatus(status ?? LOADING_STATUS);
  }

  function onSpeed(speed: unknown): void {
    if (typeof speed !== 'number' || !Number.isFinite(speed)) return;
    const { labels } = store.get();
    patch({ speed: { slower: labels.slower, speed: `${speed.toFixed(2)}×`, faster: labels.faster } });
    clearTimeout(speedTimer);
    speedTimer = setTimeout(() => patch({ speed: null }), SPEED_SHOWN_MS);
  }

  function onShortcuts(set: unknown): void {
    const entries = (set ?? {}) as Record<string, ShortcutEntry | undefined>;
    const label = (name: string) => (typeof entries[name]?.label === 'string' ? (entries[name]!.label as string) : '');
    if (!label('play')) return;
    const { labels } = store.get();
    patch({
      labels: {
        play: label('play'),
        slower: label('slower') || labels.slower,
        faster: label('faster') || labels.faster,
      },
    });
  }

  function dispose(): void {
    clearTimeout(speedTimer);
    clearTimeout(closeTimer);
  }

  return { store, onStatus, onAnswer, onSpeed, onShortcuts, dispose };
}
