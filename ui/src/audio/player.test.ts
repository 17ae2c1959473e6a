// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { PreviewNote } from '../bridge';
import { fakeAudio } from './fakeAudio.test-support';
import { PreviewPlayer } from './player';
import { SampleLoadError } from './samples';

const notes: PreviewNote[] = Array.from({ length: 20 }, (_, i) => ({ t: i, dur: 0.5, name: 'C5', pitch: 72 }));
const options = { speed: 1, transpose: 0, octaveFold: true, bpm: 120, range: null };

async function started(player: PreviewPlayer, fake: ReturnType<typeof fakeAudio>, extra = {}) {
  const result = player.start(notes, { ...options, ...extra });
  fake.release();
  return result;
}

describe('preview player', () => {
  beforeEach(() =>
    vi.useFakeTimers({
      now: 1_000_000,
      toFake: [
        'setTimeout',
        'setInterval',
        'clearTimeout',
        'clearInterval',
        'Date',
        'requestAnimationFrame',
        'cancelAnimationFrame',
      ],
    }),
  );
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

  it('names the harmonica sample that could not be loaded', async () => {
    const fake = fakeAudio();
    fake.audio.load = () => Promise.reject(new SampleLoadError(61, '/harmonica-notes/Harmonica_Cs4.ogg'));
    await expect(new PreviewPlayer(fake.audio).start(notes, options)).rejects.toThrow('缺少采样 Cs4');
  });

  it('refuses an empty score', async () => {
    await expect(new PreviewPlayer(fakeAudio().audio).start([], options)).rejects.toThrow('曲谱没有可试听的音符');
  });
});
