// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { fakeAudio } from '../../audio/fakeAudio.test-support';
import { SampleLoadError } from '../../audio/samples';
import { allNotes } from '../../core/leadLine';
import { note } from '../../core/testNotes';
import { EditorSound } from './editorSound';

const NOW = 1000;

describe('the editor sound', () => {
  beforeEach(() =>
    vi.useFakeTimers({
      now: NOW * 1000,
      toFake: ['setTimeout', 'setInterval', 'clearTimeout', 'clearInterval', 'Date'],
    }),
  );
  afterEach(() => vi.useRealTimers());

  it('hands the score to the engine a few seconds ahead, louder for higher velocities, and stops at once', () => {
    const fake = fakeAudio();
    const sound = new EditorSound(fake.audio);
    // 2 beats a second: a note every 2 beats is one a second.
    const segments = allNotes(Array.from({ length: 10 }, (_, i) => note(i, i * 2, 1, 60 + i, i === 0 ? 127 : 1)));
    sound.play(segments, 0, 2);
    expect(fake.started.map((voice) => voice.at)).toEqual([NOW + 0.02, NOW + 1.02]);
    expect(fake.started[0].gain[0]).toEqual(['set', 1, NOW + 0.02]);
    expect(fake.started[1].gain[0][1]).toBeCloseTo(0.4 + 0.6 / 127);
    vi.advanceTimersByTime(4_000);
    expect(fake.started.map((voice) => voice.pitch)).toEqual([60, 61, 62, 63, 64, 65]);
    sound.stop();
    expect(fake.sounding()).toHaveLength(0);
    vi.advanceTimersByTime(10_000);
    expect(fake.started).toHaveLength(6);
  });

  it('loops the sustain of a note longer than its sample', () => {
    const fake = fakeAudio({ sampleSec: 1 });
    const sound = new EditorSound(fake.audio);
    sound.play(allNotes([note(1, 0, 8, 60), note(2, 2, 1, 62)]), 0, 2);
    expect(fake.started.map((voice) => voice.loop)).toEqual([true, false]);
  });

  it('keeps a voice under way through a reschedule with a new release, and starts later ones anew', () => {
    const fake = fakeAudio();
    const sound = new EditorSound(fake.audio);
    const held = note(1, 0, 4, 60);
    sound.play(allNotes([held, note(2, 4, 1, 62)]), 0, 2);
    vi.advanceTimersByTime(500);
    // A note drawn under the held one: the held note sounds on, its end taken from the new plan;
    // the next note, not yet begun, is cut and planned again.
    sound.play(allNotes([held, note(3, 3, 1, 64), note(2, 4, 1, 62)]), 1, 2, true);
    const [first, second] = fake.started;
    expect(first.gain.some(([method]) => method === 'hold')).toBe(true);
    expect(first.stopped).toBeCloseTo(NOW + 0.505 + 1.5, 6);
    expect(second.stopped).toBe(NOW + 0.5);
    expect(fake.started.filter((voice) => voice.pitch === 60)).toHaveLength(1);
    expect(fake.started.slice(2).map((voice) => voice.pitch)).toEqual([64, 62]);
  });

  it('holds an auditioned pitch until it is let go over 0.06 s; a new pitch lets the old one go', () => {
    const fake = fakeAudio();
    const sound = new EditorSound(fake.audio);
    sound.auditionPitch(60);
    expect(fake.started).toMatchObject([{ pitch: 60, at: NOW, loop: true, stopped: NOW + 8 }]);
    vi.advanceTimersByTime(1_000);
    sound.auditionPitch(62);
    expect(fake.started[0].gain.at(-1)).toEqual(['linear', 0.001, NOW + 1.06]);
    expect(fake.started[0].stopped).toBeCloseTo(NOW + 1.08);
    sound.releaseAudition();
    vi.advanceTimersByTime(100);
    expect(fake.sounding()).toHaveLength(0);
  });

  it('names the sample file that could not be loaded', async () => {
    const fake = fakeAudio();
    fake.audio.load = () => Promise.reject(new SampleLoadError(21, '/piano-notes/A0.mp3'));
    await expect(new EditorSound(fake.audio).useInstrument('piano')).rejects.toThrow('采样加载失败: A0.mp3');
  });
});
