// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { PreviewNote } from '../bridge';
import { PreviewPlayer, type PreviewAudio } from './player';

// An audio context whose clock is the fake timers' clock; it records the voices started.
function fakeAudio() {
  const started: { name: string; at: number; stopped: number | null }[] = [];
  const ctx = {
    state: 'running',
    get currentTime() {
      return Date.now() / 1000;
    },
    createGain: () => ({
      gain: { value: 1, setValueAtTime: vi.fn(), exponentialRampToValueAtTime: vi.fn(), cancelScheduledValues: vi.fn() },
      connect: vi.fn(),
      disconnect: vi.fn(),
    }),
    createBufferSource() {
      const record = { name: '', at: 0, stopped: null as number | null };
      return {
        set buffer(value: { name: string }) {
          record.name = value.name;
        },
        connect: vi.fn(),
        onended: null as null | (() => void),
        start(at: number) {
          record.at = at;
          started.push(record);
        },
        stop(at?: number) {
          record.stopped = at ?? ctx.currentTime;
          setTimeout(() => this.onended?.(), Math.max(0, record.stopped - ctx.currentTime) * 1000);
        },
      };
    },
  };
  let release: () => void = () => undefined;
  const loaded = new Promise<void>((resolve) => (release = resolve));
  const audio: PreviewAudio = {
    context: () => ctx as unknown as AudioContext,
    output: () => ({}) as AudioNode,
    resume: async () => undefined,
    load: () => loaded,
    buffer: (name) => ({ name }) as unknown as AudioBuffer,
  };
  const sounding = () => started.filter((voice) => voice.stopped === null || voice.stopped > ctx.currentTime + 0.05);
  return { audio, started, sounding, release: () => release() };
}

const notes: PreviewNote[] = Array.from({ length: 20 }, (_, i) => ({ t: i, dur: 0.5, name: 'C5', pitch: 72 }));
const options = { speed: 1, transpose: 0, octaveFold: true, bpm: 120, range: null };

async function started(player: PreviewPlayer, fake: ReturnType<typeof fakeAudio>, extra = {}) {
  const result = player.start(notes, { ...options, ...extra });
  fake.release();
  return result;
}

describe('preview player', () => {
  beforeEach(() => vi.useFakeTimers({ now: 1_000_000, toFake: ['setTimeout', 'setInterval', 'clearTimeout', 'clearInterval', 'Date', 'requestAnimationFrame', 'cancelAnimationFrame'] }));
  afterEach(() => vi.useRealTimers());

  it('hands out voices a few seconds ahead and ends after the last note', async () => {
    const fake = fakeAudio();
    const player = new PreviewPlayer(fake.audio);
    const onEnd = vi.fn();
    expect(await started(player, fake, { onEnd })).toBe(true);
    expect(fake.started.length).toBeLessThanOrEqual(3);
    vi.advanceTimersByTime(10_000);
    expect(player.position()).toBeCloseTo(10 - 0.04, 1);
    expect(player.peakVoices).toBeLessThan(6);
    vi.advanceTimersByTime(11_000);
    expect(fake.started).toHaveLength(20);
    expect(onEnd).toHaveBeenCalledOnce();
    expect(player.isPlaying).toBe(false);
  });

  it('pauses silently, resumes from the same place and seeks within the range', async () => {
    const fake = fakeAudio();
    const player = new PreviewPlayer(fake.audio);
    await started(player, fake, { range: { inPoint: 4, outPoint: 8 } });
    expect(fake.started[0].at).toBeCloseTo(1000.04);
    vi.advanceTimersByTime(1_000);
    player.pause();
    expect(fake.sounding()).toHaveLength(0);
    vi.advanceTimersByTime(5_000);
    expect(player.position()).toBeCloseTo(4.96, 2);
    player.resume();
    expect(player.isPaused).toBe(false);
    player.seek(6);
    expect(player.position()).toBe(6);
    player.seek(100);
    expect(player.isPlaying).toBe(false);
  });

  it('starts paused when paused while the samples load, and a later start overtakes', async () => {
    const fake = fakeAudio();
    const player = new PreviewPlayer(fake.audio);
    const first = player.start(notes, options);
    player.pause();
    fake.release();
    expect(await first).toBe(true);
    expect(player.isPaused).toBe(true);
    expect(fake.started).toHaveLength(0);

    const overtaken = player.start(notes, options);
    const latest = player.start(notes, options);
    fake.release();
    expect(await overtaken).toBe(false);
    expect(await latest).toBe(true);
  });

  it('applies a speed change in the next frame, keeping the position', async () => {
    const fake = fakeAudio();
    const player = new PreviewPlayer(fake.audio);
    await started(player, fake);
    vi.advanceTimersByTime(2_040);
    player.change({ speed: 0.5 });
    vi.advanceTimersByTime(20);
    const position = player.position()!;
    vi.advanceTimersByTime(2_000);
    expect(player.position()! - position).toBeCloseTo(1, 1);
  });

  it('refuses an empty score', async () => {
    await expect(new PreviewPlayer(fakeAudio().audio).start([], options)).rejects.toThrow('曲谱没有可试听的音符');
  });
});
