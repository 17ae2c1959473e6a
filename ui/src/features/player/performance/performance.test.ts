// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { BridgeEvent } from '../../../bridge';
import type { Song } from '../../../core/song';
import { writeFrameRate } from './frameRate';
import {
  followPerformance,
  performanceStore,
  startArgs,
  stopPerformance,
  togglePerformance,
  type PerformanceUi,
} from './performance';
import { readPrefs, writePrefs } from '../../../lib/songPrefs';

const site = vi.hoisted(() => ({ accepted: true, posts: [] as string[] }));
vi.mock('../../../site/site', () => ({
  siteRequest: async (method: string, path: string) => {
    if (method === 'POST') site.posts.push(path);
    if (path.endsWith('/play')) return { ok: true, json: { useCount: 8 } };
    return { ok: true, json: { data: { accepted: site.accepted } } };
  },
}));

function song(songId: string, extra: Partial<Song> = {}): Song {
  return {
    songId,
    title: 't',
    durationMs: 60_000,
    bpm: 120,
    createdAt: '',
    authorName: '',
    likeCount: 0,
    favoriteCount: 0,
    commentCount: 0,
    useCount: 0,
    liked: false,
    favorited: false,
    ...extra,
  };
}

function fakeProgram({ elevated = true } = {}) {
  const listeners = new Map<string, (event: BridgeEvent<unknown>) => void>();
  const invoke = vi.fn(async (cmd: string, _args?: unknown): Promise<unknown> => {
    if (cmd === 'is_running_as_admin') return elevated;
    if (cmd === 'harmonica_has_cached_midi') return true;
    return null;
  });
  const emit = vi.fn(async (name: string, payload: unknown) => listeners.get(name)?.({ event: name, payload }));
  window.__korrin = {
    invoke,
    emit,
    window: vi.fn(),
    listen: (name, callback) => {
      listeners.set(name, callback);
      return () => listeners.delete(name);
    },
  };
  const commands = () => invoke.mock.calls.map(([cmd]) => cmd);
  const status = (phase: string) =>
    listeners.get('harmonica-ingame')?.({ event: 'harmonica-ingame', payload: { phase, message: '' } });
  return { invoke, emit, commands, status, listeners };
}

function fakeUi(answers: { confirm?: boolean; notice?: boolean } = {}): PerformanceUi & { toasts: string[] } {
  const toasts: string[] = [];
  return {
    toasts,
    toast: (text) => toasts.push(text),
    confirm: vi.fn(async () => answers.confirm ?? false),
    acceptNotice: vi.fn(async () => answers.notice ?? false),
    stopPreview: vi.fn(),
    useCount: vi.fn(),
  };
}

describe('performance start', () => {
  beforeEach(() => {
    localStorage.clear();
    stopPerformance();
    site.accepted = true;
    site.posts = [];
  });

  it('asks to relaunch elevated without a status or a bubble', async () => {
    const program = fakeProgram({ elevated: false });
    const ui = fakeUi({ confirm: true });
    await togglePerformance(song('local:a'), ui);
    expect(ui.toasts[0]).toContain('需要以管理员身份重启桌面端');
    expect(ui.confirm).toHaveBeenCalledWith(expect.stringMatching(/\n\n现在以管理员身份重启？$/));
    expect(program.commands()).toEqual(['is_running_as_admin', 'close_bubble_window', 'relaunch_as_admin']);
    expect(program.emit).not.toHaveBeenCalled();
    expect(performanceStore.get()).toEqual({ starting: null, performing: null });
  });

  it('starts a local score, ignores the previous end statuses until loaded, and stops on request', async () => {
    const program = fakeProgram();
    const stop = followPerformance();
    await togglePerformance(song('local:a'), fakeUi());
    expect(program.commands()).toContain('create_bubble_window');
    expect(program.invoke).toHaveBeenCalledWith(
      'start_harmonica_ingame_local',
      expect.objectContaining({ localId: 'a' }),
    );
    expect(performanceStore.get().performing).toBe('local:a');
    program.status('stopped');
    expect(performanceStore.get().performing).toBe('local:a');
    program.listeners.get('harmonica-speed')?.({ event: 'harmonica-speed', payload: { speed: 1.2 } });
    expect(readPrefs('local:a').speed).toBe(1.2);
    expect(program.commands()).not.toContain('set_harmonica_play_speed');
    program.status('loaded');
    program.status('done');
    expect(performanceStore.get().performing).toBe(null);
    stop();
  });

  it('asks for the auto-play notice before an online song, plays nothing when declined', async () => {
    const program = fakeProgram();
    site.accepted = false;
    const declined = fakeUi({ notice: false });
    await togglePerformance(song('s1'), declined);
    expect(declined.toasts).toEqual([]);
    expect(program.commands()).not.toContain('start_harmonica_ingame_cached');
    const accepted = fakeUi({ notice: true });
    await togglePerformance(song('s1'), accepted);
    expect(site.posts).toContain('/api/harmonica/autoplay-consent');
    expect(program.commands()).toContain('start_harmonica_ingame_cached');
    await vi.waitFor(() => expect(accepted.useCount).toHaveBeenCalledWith('s1', 8));
  });

  it('stops a start that was still pending when the song changed', async () => {
    const program = fakeProgram();
    let finish: () => void = () => undefined;
    program.invoke.mockImplementation(async (cmd: string) => {
      if (cmd === 'is_running_as_admin') return true;
      if (cmd === 'start_harmonica_ingame_local') await new Promise<void>((resolve) => (finish = resolve));
      return null;
    });
    const pending = togglePerformance(song('local:a'), fakeUi());
    await vi.waitFor(() => expect(program.commands()).toContain('start_harmonica_ingame_local'));
    stopPerformance();
    finish();
    await pending;
    expect(program.commands().at(-2)).toBe('stop_harmonica_ingame');
    expect(performanceStore.get()).toEqual({ starting: null, performing: null });
  });

  it('sends the effective speed, no bass without melody extraction, and no range keys when unset', () => {
    writePrefs('s2', { speed: 1.3, bassFilterBelow: 50, bassFilterEnabled: true });
    const args = startArgs(song('s2', { bpm: 200 }));
    expect(args).toMatchObject({ speed: 1, maxSpeed: 1, bassFilterBelow: 0, melodyExtract: false });
    expect('rangeStart' in args || 'rangeEnd' in args).toBe(false);
    writePrefs('s2', { inPoint: 4, outPoint: 20, melodyExtract: true });
    expect(startArgs(song('s2'))).toMatchObject({ rangeStart: 4, rangeEnd: 20, bassFilterBelow: 50 });
  });

  it("sends the song's track choice and the player's frame rate, none when unset", () => {
    const args = startArgs(song('s3'));
    expect(args.tracks).toBeNull();
    expect('frameRate' in args).toBe(false);
    writePrefs('s3', { tracks: [1] });
    writeFrameRate(30);
    expect(startArgs(song('s3'))).toMatchObject({ tracks: [1], frameRate: 30 });
    writeFrameRate(0);
    expect(startArgs(song('s3')).frameRate).toBe(0);
    writeFrameRate(null);
  });
});
