// The audio engine every page plays through: planned voices are handed to Web Audio a few
// seconds ahead by the look-ahead scheduler, each as a buffer source through its own gain into
// the page's master gain. What sounds when is the players' business; this module only builds,
// reshapes and cuts the nodes.
import { loopPoints, SILENT_GAIN, type Voice } from '../core/voice';
import { horizonFor, type LookaheadState, startPlan, TOP_UP_INTERVAL_MS, topUp } from './scheduler';

/** What the engine needs of the page's audio: the context, the master gain and the samples. */
export interface AudioOut {
  context(): AudioContext;
  output(): AudioNode;
  /** The decoded sample of a pitch of the loaded instrument. */
  buffer(pitch: number): AudioBuffer | undefined;
}

interface Sounding<V extends Voice> {
  voice: V;
  source: AudioBufferSourceNode;
  gain: GainNode;
}

/** A voice still sounding stops no sooner than this after it was started or reshaped. */
const SHORTEST_TAIL_SEC = 0.02;

export class VoiceEngine<V extends Voice> {
  private lookahead: LookaheadState<V> | null = null;
  private timer: ReturnType<typeof setInterval> | null = null;
  private sounding: Sounding<V>[] = [];
  /** The most voices handed to Web Audio and not yet ended at once, for the benchmark. */
  peakVoices = 0;

  constructor(private readonly audio: AudioOut) {}

  nowSec(): number {
    return this.audio.context().currentTime;
  }

  /** The voices started and not yet ended or cut. */
  get voices(): V[] {
    return this.sounding.map((entry) => entry.voice);
  }

  /** Plays `plan` (sorted by start) in place of what was still to come: the voices due now start
   * at once, the rest as the timer reaches them. Voices already sounding are left as they are. */
  schedule(plan: readonly V[]): void {
    this.lookahead = startPlan(plan);
    this.topUp();
  }

  /** Decides for every sounding voice: the same voice sounds on, another one (the same sound with
   * a new release) reshapes it, null cuts it. */
  carryOver(next: (voice: V) => V | null): void {
    this.sounding = this.sounding.filter((entry) => {
      const replacement = next(entry.voice);
      if (replacement === null) this.cut(entry);
      else if (replacement !== entry.voice) this.reshape(entry, replacement);
      return replacement !== null;
    });
  }

  /** Nothing more is handed out; what sounds goes on. */
  stopScheduling(): void {
    this.lookahead = null;
    if (this.timer !== null) clearInterval(this.timer);
    this.timer = null;
  }

  /** Silence at once. */
  cutAll(): void {
    this.stopScheduling();
    this.sounding.forEach((entry) => this.cut(entry));
    this.sounding = [];
  }

  /** What sounds fades out over `seconds`; nothing new starts. */
  fadeOutAll(seconds: number, ramp: Voice['ramp'] = 'exponential'): void {
    this.stopScheduling();
    if (this.sounding.length === 0) return;
    const now = this.nowSec();
    const length = Math.max(SHORTEST_TAIL_SEC, seconds);
    for (const { source, gain } of this.sounding) {
      const from = Math.max(SILENT_GAIN, gain.gain.value);
      gain.gain.cancelScheduledValues(now);
      gain.gain.setValueAtTime(from, now);
      if (ramp === 'exponential') gain.gain.exponentialRampToValueAtTime(SILENT_GAIN, now + length);
      else gain.gain.linearRampToValueAtTime(SILENT_GAIN, now + length);
      source.onended = null;
      try {
        source.stop(now + length + SHORTEST_TAIL_SEC);
      } catch {
        // Never started: nothing sounds.
      }
      setTimeout(() => gain.disconnect(), Math.ceil((length + 2 * SHORTEST_TAIL_SEC) * 1000));
    }
    this.sounding = [];
  }

  private topUp(): void {
    if (!this.lookahead) return;
    const now = this.nowSec();
    const { state, due } = topUp(this.lookahead, now, horizonFor(typeof document !== 'undefined' && document.hidden));
    this.lookahead = state;
    for (const voice of due) this.start(voice, now);
    this.peakVoices = Math.max(this.peakVoices, this.sounding.length);
    if (state.next >= state.plan.length) this.stopScheduling();
    else this.timer ??= setInterval(() => this.topUp(), TOP_UP_INTERVAL_MS);
  }

  private start(voice: V, now: number): void {
    const buffer = this.audio.buffer(voice.pitch);
    if (!buffer) return;
    const ctx = this.audio.context();
    const source = ctx.createBufferSource();
    source.buffer = buffer;
    const loop = voice.loops ? loopPoints(buffer.duration, voice.endSec - voice.startSec) : null;
    if (loop) {
      source.loop = true;
      source.loopStart = loop.loopStartSec;
      source.loopEnd = loop.loopEndSec;
    }
    const gain = ctx.createGain();
    const begin = Math.max(voice.startSec, now);
    gain.gain.setValueAtTime(voice.gain, begin);
    gain.gain.setValueAtTime(voice.gain, Math.max(begin, voice.releaseFromSec));
    if (voice.ramp === 'exponential')
      gain.gain.exponentialRampToValueAtTime(SILENT_GAIN, Math.max(begin, voice.endSec));
    else gain.gain.linearRampToValueAtTime(SILENT_GAIN, Math.max(begin, voice.endSec));
    source.connect(gain);
    gain.connect(this.audio.output());
    source.start(begin, 0);
    source.stop(Math.max(voice.endSec, now + SHORTEST_TAIL_SEC));
    const entry: Sounding<V> = { voice, source, gain };
    source.onended = () => {
      this.sounding = this.sounding.filter((other) => other !== entry);
      gain.disconnect();
    };
    this.sounding.push(entry);
  }

  /** The sound goes on from where it is and lets go as `next` says. */
  private reshape(entry: Sounding<V>, next: V): void {
    const now = this.nowSec();
    const param = entry.gain.gain;
    param.cancelAndHoldAtTime(now);
    if (next.releaseFromSec > now) param.setValueAtTime(next.gain, next.releaseFromSec);
    if (next.ramp === 'exponential')
      param.exponentialRampToValueAtTime(SILENT_GAIN, Math.max(now + 0.004, next.endSec));
    else param.linearRampToValueAtTime(SILENT_GAIN, Math.max(now + 0.008, next.endSec));
    entry.source.stop(Math.max(now + 0.008, next.endSec));
    entry.voice = next;
  }

  private cut({ source, gain }: Sounding<V>): void {
    source.onended = null;
    try {
      source.stop();
    } catch {
      // Never started: nothing sounds.
    }
    gain.disconnect();
  }
}
