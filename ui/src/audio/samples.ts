// The main window's audio engine: one context for the page (recreated when closed), one master
// gain that every voice goes through, and the harmonica samples decoded once.
//
// WebKitGTK keeps a context created before the first user gesture suspended and its resume()
// never settles; so resume() is called from capture-phase gesture listeners and awaited only
// against a short timeout.
import { HARMONICA_HIGH, HARMONICA_LOW, noteName } from '../features/preview/pitch';

let context: AudioContext | null = null;
let master: GainNode | null = null;

export function audioContext(): AudioContext {
  if (!context || context.state === 'closed') {
    context = new AudioContext();
    master = context.createGain();
    master.connect(context.destination);
    decoded.clear();
    allLoaded = null;
  }
  return context;
}

export function masterGain(): GainNode {
  audioContext();
  return master!;
}

const RESUME_WAIT_MS = 300;

/** Resumes a suspended context, waiting at most a moment for it. */
export function resumeBounded(ctx: AudioContext): Promise<void> {
  if (ctx.state !== 'suspended') return Promise.resolve();
  return Promise.race([
    ctx.resume().catch(() => undefined),
    new Promise<void>((resolve) => setTimeout(resolve, RESUME_WAIT_MS)),
  ]);
}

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

const decoded = new Map<string, AudioBuffer>();
let allLoaded: Promise<void> | null = null;

export const HARMONICA_NAMES = Array.from({ length: HARMONICA_HIGH - HARMONICA_LOW + 1 }, (_, i) => noteName(HARMONICA_LOW + i));

async function loadSample(ctx: AudioContext, name: string): Promise<void> {
  if (decoded.has(name)) return;
  try {
    const answer = await fetch(`/harmonica-notes/Harmonica_${name}.ogg`);
    if (!answer.ok) throw new Error(String(answer.status));
    decoded.set(name, await ctx.decodeAudioData(await answer.arrayBuffer()));
  } catch {
    throw new Error(`缺少采样 ${name}`);
  }
}

/** Loads every harmonica sample once (a failed load is tried again by the next call) and the
 * samples named. */
export async function loadHarmonicaSamples(names: Iterable<string> = []): Promise<void> {
  const ctx = audioContext();
  if (!allLoaded) {
    allLoaded = Promise.all(HARMONICA_NAMES.map((name) => loadSample(ctx, name))).then(() => undefined);
    allLoaded.catch(() => (allLoaded = null));
  }
  await allLoaded;
  for (const name of names) await loadSample(ctx, name);
}

export function sampleBuffer(name: string): AudioBuffer | undefined {
  return decoded.get(name);
}
