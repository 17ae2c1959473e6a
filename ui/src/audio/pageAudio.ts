// The page's audio: one context (recreated when closed), one master gain every voice goes
// through, and the one sample loader.
//
// WebKitGTK keeps a context created before the first user gesture suspended and its resume()
// never settles; so resume() is called from capture-phase gesture listeners and awaited only
// against a short timeout.
import type { InstrumentId } from '../core/chromePrefs';
import { installAudioTap } from './audioTap';
import type { AudioOut } from './engine';
import { SampleBank } from './samples';

/** The seam between the players and Web Audio: the tests give a fake on the fake clock. */
export interface PageAudio extends AudioOut {
  /** Asks the context to run, waiting at most a moment. */
  resume(): Promise<void>;
  /** Loads the instrument's samples; rejects with a `SampleLoadError`. */
  load(instrument: InstrumentId): Promise<void>;
  /** Lets the audio device go when the page leaves. */
  close(): void;
}

const RESUME_WAIT_MS = 300;

let context: AudioContext | null = null;
let master: GainNode | null = null;
const samples = new SampleBank(audioContext);

function audioContext(): AudioContext {
  if (!context || context.state === 'closed') {
    // Samples decoded on a context that was closed go with it.
    if (context) samples.clear();
    context = new AudioContext();
    master = context.createGain();
    master.connect(context.destination);
  }
  return context;
}

function resumeBounded(ctx: AudioContext): Promise<void> {
  if (ctx.state !== 'suspended') return Promise.resolve();
  return Promise.race([
    ctx.resume().catch(() => undefined),
    new Promise<void>((resolve) => setTimeout(resolve, RESUME_WAIT_MS)),
  ]);
}

export const pageAudio: PageAudio = {
  context: audioContext,
  output() {
    audioContext();
    return master!;
  },
  resume: () => resumeBounded(audioContext()),
  load: (instrument) => samples.load(instrument),
  buffer: (pitch) => samples.buffer(pitch),
  close: () => void context?.close().catch(() => undefined),
};

/** Resumes the context on the first real gestures; the listeners stay for contexts made later. */
export function unlockAudioOnGesture(target: Window = window): () => void {
  const unlock = () => {
    if (context && context.state === 'suspended') context.resume().catch(() => undefined);
  };
  target.addEventListener('pointerdown', unlock, true);
  target.addEventListener('keydown', unlock, true);
  return () => {
    target.removeEventListener('pointerdown', unlock, true);
    target.removeEventListener('keydown', unlock, true);
  };
}

/** The test and benchmark hook on the master gain, with the players' peak voice count. */
export function tapPageAudio(peakVoices: () => number): void {
  installAudioTap(pageAudio.context, pageAudio.output, peakVoices);
}
