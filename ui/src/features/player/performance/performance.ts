// The page's side of a performance: the start procedure with its elevation check and auto-play
// notice, stopping, and following the native status and speed events. At most one song is being
// started and one performed; both marks live as long as the page.
import { invoke, listen, type PerformanceStartArgs } from '../../../bridge';
import { errorText } from '../../../lib/errorText';
import { createStore } from '../../../lib/store';
import { siteRequest } from '../../../site/site';
import { closeBubble, openBubble } from '../../../lib/bubbleOps';
import { isLocalSongId, localIdOf, type Song } from '../../../core/song';
import { computeRange } from '../../../core/range';
import { listenStatus, publishStatus, LOADING_STATUS, type PerformanceStatus } from '../../../lib/performanceStatus';
import { isBubbleWanted, loadShortcuts, readAnyKeyPause, toHotkeys } from './shortcuts';
import { frameRateArg } from './frameRate';
import { clampSpeed, effectiveSpeed, readPrefs, scoreChoice, speedCeiling, writePrefs } from '../../../lib/songPrefs';

export interface PerformanceState {
  starting: string | null;
  performing: string | null;
}

export const performanceStore = createStore<PerformanceState>({ starting: null, performing: null });

/** What the start procedure asks of the page: a toast, a yes/no question and the auto-play notice. */
export interface PerformanceUi {
  toast(text: string): void;
  confirm(text: string): Promise<boolean>;
  acceptNotice(): Promise<boolean>;
  stopPreview(): void;
  useCount(songId: string, useCount: number): void;
}

const NOT_ELEVATED = '游戏收不到非管理员进程的按键（普通输入框能收到）。需要以管理员身份重启桌面端。';
const ENDED: ReadonlySet<string> = new Set(['done', 'stopped', 'error']);

class NoticeDeclined extends Error {}

let startGeneration = 0;
/** Until the new performance reports "loaded", end statuses belong to the previous one. */
let awaitingLoaded = false;

function openPerformanceBubble(): void {
  openBubble('harmonica', { skin: 'rainbow', rememberPosition: false }).catch(() => undefined);
}

async function noticeAccepted(ui: PerformanceUi): Promise<void> {
  const answer = await siteRequest<{ data?: { accepted?: boolean } }>('GET', '/api/harmonica/autoplay-consent');
  if (answer.ok && answer.json?.data?.accepted === true) return;
  if (!(await ui.acceptNotice())) throw new NoticeDeclined();
  const saved = await siteRequest('POST', '/api/harmonica/autoplay-consent', { accepted: true });
  if (!saved.ok) throw new Error('演奏失败');
}

export function startArgs(song: Song): PerformanceStartArgs {
  const prefs = readPrefs(song.songId);
  const range = computeRange(prefs.inPoint, prefs.outPoint, song.durationMs, song.bpm);
  return {
    speed: effectiveSpeed(prefs, song.bpm),
    maxSpeed: speedCeiling(song.bpm),
    transpose: prefs.transpose,
    octaveFold: prefs.octaveFold,
    hotkeys: toHotkeys(loadShortcuts()),
    anyKeyPause: readAnyKeyPause(),
    ...(range.active ? { rangeStart: range.inPoint, rangeEnd: range.outPoint } : {}),
    ...scoreChoice(prefs),
    ...frameRateArg(),
  };
}

async function begin(song: Song, ui: PerformanceUi): Promise<void> {
  if (!(await invoke('is_running_as_admin', {}))) throw new Error(NOT_ELEVATED);
  const local = isLocalSongId(song.songId);
  if (!local) await noticeAccepted(ui);
  awaitingLoaded = true;
  publishStatus(LOADING_STATUS);
  if (isBubbleWanted()) openPerformanceBubble();
  const args = startArgs(song);
  if (local) {
    await invoke('start_harmonica_ingame_local', { localId: localIdOf(song.songId), ...args });
    return;
  }
  if (!(await invoke('harmonica_has_cached_midi', { songId: song.songId }))) throw new Error('请先查看曲谱');
  await invoke('start_harmonica_ingame_cached', { songId: song.songId, ...args });
  siteRequest<{ useCount?: unknown }>('POST', `/api/harmonica/${encodeURIComponent(song.songId)}/play`)
    .then((answer) => {
      const count = answer.json?.useCount;
      if (answer.ok && typeof count === 'number') ui.useCount(song.songId, count);
    })
    .catch(() => undefined);
}

async function failed(reason: unknown, ui: PerformanceUi): Promise<void> {
  if (reason instanceof NoticeDeclined) return;
  const text = errorText(reason, '演奏失败');
  if (text !== NOT_ELEVATED) publishStatus({ phase: 'error', message: text });
  ui.toast(text);
  if (!text.includes('管理员') || !(await ui.confirm(`${text}\n\n现在以管理员身份重启？`))) return;
  await closeBubble('harmonica').catch(() => undefined);
  try {
    await invoke('relaunch_as_admin', {});
  } catch (relaunch) {
    ui.toast(errorText(relaunch, text));
  }
}

/** The panel's start button: starts `song`, or stops it when it is the one being performed. */
export async function togglePerformance(song: Song, ui: PerformanceUi): Promise<void> {
  const { starting, performing } = performanceStore.get();
  if (starting) return;
  if (performing === song.songId) return stopPerformance();
  if (performing) {
    invoke('stop_harmonica_ingame', {}).catch(() => undefined);
    performanceStore.set({ starting: null, performing: null });
  }
  ui.stopPreview();
  const generation = ++startGeneration;
  performanceStore.set({ starting: song.songId, performing: null });
  try {
    await begin(song, ui);
    if (generation !== startGeneration) {
      // The song or the page changed while this start was pending: it must not keep playing.
      invoke('stop_harmonica_ingame', {}).catch(() => undefined);
      closeBubble('harmonica').catch(() => undefined);
      return;
    }
    performanceStore.set({ starting: null, performing: song.songId });
  } catch (reason) {
    awaitingLoaded = false;
    if (generation === startGeneration) performanceStore.set({ starting: null, performing: null });
    await failed(reason, ui);
  }
}

/** Stops the performance, and makes a start still pending stop itself when it completes. */
export function stopPerformance(): void {
  const { starting, performing } = performanceStore.get();
  if (starting) startGeneration++;
  if (performing) {
    invoke('stop_harmonica_ingame', {}).catch(() => undefined);
    closeBubble('harmonica').catch(() => undefined);
  }
  if (starting || performing) performanceStore.set({ starting: null, performing: null });
}

/** Changes the speed of the song being performed at once. */
export function sendPlaySpeed(songId: string, speed: number): void {
  if (performanceStore.get().performing === songId)
    invoke('set_harmonica_play_speed', { speed }).catch(() => undefined);
}

/** Follows the native status and speed events; returns the unsubscribe. */
export function followPerformance(onStatus: (status: PerformanceStatus) => void = () => undefined): () => void {
  const stopStatus = listenStatus((status) => {
    if (status.phase === 'loaded') awaitingLoaded = false;
    if (ENDED.has(status.phase)) {
      if (awaitingLoaded) return;
      const { starting } = performanceStore.get();
      performanceStore.set({ starting, performing: null });
    }
    onStatus(status);
  });
  const stopSpeed = listen<{ speed?: unknown }>('harmonica-speed', ({ payload }) => {
    const { performing } = performanceStore.get();
    if (performing && typeof payload?.speed === 'number') writePrefs(performing, { speed: clampSpeed(payload.speed) });
  });
  return () => {
    stopStatus();
    stopSpeed();
  };
}

/** Opens or closes the bubble when the switch changes during a performance. */
export function bubbleSwitched(on: boolean, active: boolean): void {
  if (!on) closeBubble('harmonica').catch(() => undefined);
  else if (active) openPerformanceBubble();
}
