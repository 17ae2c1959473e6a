// The performance status shared by the windows: kept under "harmonica:status" and sent as the
// event "harmonica-ingame".
import { emit, invoke, listen } from '../../bridge';
import { readKey, writeKey } from '../../lib/storage';

export const PHASES = ['fetching', 'loaded', 'waiting', 'playing', 'paused', 'done', 'stopped', 'error'] as const;
export type PerformancePhase = (typeof PHASES)[number];

export interface PerformanceStatus {
  phase: PerformancePhase;
  message: string;
  elapsed_ms?: number;
  duration_ms?: number;
  play_key?: string;
  slower_key?: string;
  faster_key?: string;
}

const STATUS_KEY = 'harmonica:status';
const ACTIVE: ReadonlySet<PerformancePhase> = new Set(['fetching', 'loaded', 'waiting', 'playing', 'paused']);
export const LOADING_STATUS: PerformanceStatus = { phase: 'fetching', message: '正在加载曲谱' };

export function asStatus(value: unknown): PerformanceStatus | null {
  if (value === null || typeof value !== 'object') return null;
  const status = value as PerformanceStatus;
  if (!PHASES.includes(status.phase)) return null;
  return { ...status, message: typeof status.message === 'string' ? status.message : '' };
}

export function readStoredStatus(): PerformanceStatus | null {
  try {
    return asStatus(JSON.parse(readKey(STATUS_KEY) ?? 'null'));
  } catch {
    return null;
  }
}

export function storeStatus(status: PerformanceStatus): void {
  writeKey(STATUS_KEY, JSON.stringify(status));
}

export function isActive(status: PerformanceStatus | null): boolean {
  return status !== null && ACTIVE.has(status.phase);
}

export function publishStatus(status: PerformanceStatus): void {
  storeStatus(status);
  emit('harmonica-ingame', status).catch(() => undefined);
}

/** Follows the status events without keeping them; returns the unsubscribe. */
export function hearStatus(onStatus: (status: PerformanceStatus) => void): () => void {
  return listen<unknown>('harmonica-ingame', ({ payload }) => {
    const status = asStatus(payload);
    if (status) onStatus(status);
  });
}

/** Follows the status events and keeps each under "harmonica:status"; returns the unsubscribe. */
export function listenStatus(onStatus: (status: PerformanceStatus) => void): () => void {
  return hearStatus((status) => {
    storeStatus(status);
    onStatus(status);
  });
}

/** The last status the native side sent or passed on, for a window drawn after it went out. */
export async function askLastStatus(): Promise<PerformanceStatus | null> {
  return asStatus(await invoke('harmonica_ingame_status', {}));
}

// No performance survives a restart: an active phase found when the program starts is stale.
export function settleStaleStatus(): void {
  const stored = readStoredStatus();
  if (isActive(stored)) storeStatus({ phase: 'stopped', message: '' });
}
