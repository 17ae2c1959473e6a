// A page audio whose clock is the fake timers' clock: it records every voice started, its gain
// automation and when it stops, so a player's sound can be checked without Web Audio.
import { vi } from 'vitest';
import type { PageAudio } from './pageAudio';

export interface FakeVoice {
  pitch: number;
  at: number;
  stopped: number | null;
  loop: boolean;
  /** The gain automation calls in order: [method, value, time]. */
  gain: [string, number, number][];
}

/** Samples last `sampleSec`; `load` waits for `release()` unless `isLoaded`. */
export function fakeAudio({ sampleSec = 4, isLoaded = false } = {}) {
  const started: FakeVoice[] = [];
  const ctx = {
    state: 'running',
    get currentTime() {
      return Date.now() / 1000;
    },
    createGain() {
      const calls: [string, number, number][] = [];
      const record =
        (method: string) =>
        (value: number, time = ctx.currentTime) =>
          void calls.push([method, value, time]);
      return {
        calls,
        gain: {
          value: 1,
          setValueAtTime: record('set'),
          exponentialRampToValueAtTime: record('exponential'),
          linearRampToValueAtTime: record('linear'),
          cancelScheduledValues: (time: number) => void calls.push(['cancel', 0, time]),
          cancelAndHoldAtTime: (time: number) => void calls.push(['hold', 0, time]),
        },
        connect: vi.fn(),
        disconnect: vi.fn(),
      };
    },
    createBufferSource() {
      const voice: FakeVoice = { pitch: 0, at: 0, stopped: null, loop: false, gain: [] };
      return {
        set buffer(value: { pitch: number }) {
          voice.pitch = value.pitch;
        },
        set loop(value: boolean) {
          voice.loop = value;
        },
        loopStart: 0,
        loopEnd: 0,
        connect(gain: { calls: [string, number, number][] }) {
          voice.gain = gain.calls;
          return gain;
        },
        disconnect: vi.fn(),
        onended: null as null | (() => void),
        start(at: number) {
          voice.at = at;
          started.push(voice);
        },
        stop(at?: number) {
          voice.stopped = at ?? ctx.currentTime;
          setTimeout(() => this.onended?.(), Math.max(0, voice.stopped - ctx.currentTime) * 1000);
        },
      };
    },
  };
  let release: () => void = () => undefined;
  const loaded = isLoaded ? Promise.resolve() : new Promise<void>((resolve) => (release = resolve));
  const audio: PageAudio = {
    context: () => ctx as unknown as AudioContext,
    output: () => ({}) as AudioNode,
    resume: async () => undefined,
    load: () => loaded,
    buffer: (pitch) => ({ pitch, duration: sampleSec }) as unknown as AudioBuffer,
    close: vi.fn(),
  };
  /** Voices that still sound 50 ms from now. */
  const sounding = () => started.filter((voice) => voice.stopped === null || voice.stopped > ctx.currentTime + 0.05);
  return { audio, started, sounding, release: () => release() };
}
