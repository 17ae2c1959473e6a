// The preview player: plays a score's preview notes with the harmonica samples, follows speed,
// transposition and octave fold live, pauses, resumes and seeks. Voices are handed to the audio
// engine a few seconds ahead by the look-ahead scheduler, so long scores never pile up pending
// voices. One player per page; only the latest start plays.
import type { PreviewNote } from '../bridge';
import { planVoices, totalSec, type PlanSettings, type PlannedVoice } from '../features/preview/voicePlan';
import { horizonFor, startPlan, topUp, TOP_UP_INTERVAL_MS, type LookaheadState } from './scheduler';

/** What the player needs of the audio engine; the page's engine is in samples.ts. */
export interface PreviewAudio {
  context(): AudioContext;
  output(): AudioNode;
  resume(ctx: AudioContext): Promise<void>;
  load(names: Iterable<string>): Promise<void>;
  buffer(name: string): AudioBuffer | undefined;
}

export interface LiveSettings {
  speed: number;
  transpose: number;
  octaveFold: boolean;
}

export interface StartOptions extends LiveSettings {
  bpm?: number;
  /** The active range in score seconds, or null to play everything. */
  range: { inPoint: number; outPoint: number } | null;
  onEnd?: () => void;
}

interface PlayState extends LiveSettings {
  notes: readonly PreviewNote[];
  musicTime: number;
  lastAudioTime: number;
  paused: boolean;
  rangeStart: number;
  rangeEnd: number;
  total: number;
}

interface Voice {
  source: AudioBufferSourceNode;
  gain: GainNode;
  startSec: number;
  index: number;
}

const MIN_GAIN = 0.001;

export class PreviewPlayer {
  private state: PlayState | null = null;
  private cursor: number | null = null;
  private voices: Voice[] = [];
  private lookahead: LookaheadState<PlannedVoice> | null = null;
  private topUpTimer: ReturnType<typeof setInterval> | null = null;
  private endTimer: ReturnType<typeof setTimeout> | null = null;
  private frame: number | null = null;
  private pendingLive: Partial<LiveSettings> = {};
  private onEnd: (() => void) | null = null;
  private starts = 0;
  private pauseRequested = false;
  /** The most voices handed to the engine and not yet ended at once, for the benchmark. */
  peakVoices = 0;

  constructor(private readonly audio: PreviewAudio) {}

  get isPlaying(): boolean {
    return this.state !== null;
  }

  get isPaused(): boolean {
    return this.state?.paused ?? this.pauseRequested;
  }

  /** Plays `notes`; resolves false when a later start or a stop overtook this one. */
  async start(notes: readonly PreviewNote[], options: StartOptions): Promise<boolean> {
    if (notes.length === 0) throw new Error('曲谱没有可试听的音符');
    const start = ++this.starts;
    this.pauseRequested = false;
    this.cancelTimers();
    this.fadeOutAll(0.5);
    this.takeOnEnd()?.();
    this.state = null;
    this.onEnd = options.onEnd ?? null;
    const ctx = this.audio.context();
    await this.audio.resume(ctx);
    await this.audio.load(notes.map((note) => note.name));
    if (start !== this.starts) return false;
    const total = totalSec(notes);
    const rangeStart = options.range ? options.range.inPoint : 0;
    const rangeEnd = options.range ? options.range.outPoint : total;
    const position = Math.min(rangeEnd, Math.max(rangeStart, this.cursor ?? rangeStart));
    this.cursor = position;
    this.state = {
      notes,
      speed: options.speed,
      transpose: options.transpose,
      octaveFold: options.octaveFold,
      musicTime: position,
      lastAudioTime: ctx.currentTime + 0.04,
      paused: this.pauseRequested,
      rangeStart,
      rangeEnd,
      total,
    };
    this.pauseRequested = false;
    if (!this.state.paused) {
      this.schedule(new Set());
      this.armEnd();
    }
    return true;
  }

  stop(): void {
    this.starts++;
    this.pauseRequested = false;
    this.cancelTimers();
    this.state = null;
    this.fadeOutAll(0.15);
    this.takeOnEnd()?.();
  }

  /** Score seconds reached, or null when nothing was played. */
  position(): number | null {
    const state = this.state;
    if (!state) return this.cursor;
    if (state.paused) return state.musicTime;
    return state.musicTime + Math.max(0, this.now() - state.lastAudioTime) * state.speed;
  }

  /** Where the next start begins; null starts at the range start. */
  setCursor(seconds: number | null): void {
    this.cursor = seconds;
  }

  pause(): void {
    const state = this.state;
    if (state && !state.paused) {
      state.musicTime = this.position()!;
      state.paused = true;
    } else if (!state) {
      this.pauseRequested = true;
    }
    this.cancelTimers();
    this.cutAll();
  }

  resume(): void {
    this.pauseRequested = false;
    const state = this.state;
    if (!state?.paused) return;
    const ctx = this.audio.context();
    void this.audio.resume(ctx);
    state.paused = false;
    state.lastAudioTime = this.now() + 0.04;
    this.schedule(new Set());
    this.armEnd();
  }

  seek(seconds: number): void {
    this.cursor = Number.isFinite(seconds) ? Math.max(0, seconds) : 0;
    const state = this.state;
    if (!state) return;
    state.musicTime = Math.min(Math.min(state.total, state.rangeEnd), Math.max(state.rangeStart, this.cursor));
    this.cursor = state.musicTime;
    if (state.paused) return;
    this.cutAll();
    this.cancelEnd();
    state.lastAudioTime = this.now() + 0.02;
    this.schedule(new Set());
    this.armEnd();
  }

  /** Takes new speed, transposition or fold in the next animation frame, keeping what sounds. */
  change(settings: Partial<LiveSettings>): void {
    Object.assign(this.pendingLive, settings);
    if (this.frame === null) this.frame = requestAnimationFrame(() => this.applyLive());
  }

  private applyLive(): void {
    this.frame = null;
    const settings = this.pendingLive;
    this.pendingLive = {};
    const state = this.state;
    if (!state) return;
    if (!state.paused) {
      state.musicTime = this.position()!;
      state.lastAudioTime = this.now();
    }
    Object.assign(state, settings);
    if (state.paused) return;
    const now = this.now();
    const keep = new Set<number>();
    this.voices = this.voices.filter((voice) => {
      if (voice.startSec > now + 0.008) {
        this.cut(voice);
        return false;
      }
      keep.add(voice.index);
      return true;
    });
    this.cancelEnd();
    this.schedule(keep);
    this.armEnd();
  }

  private now(): number {
    return this.audio.context().currentTime;
  }

  private schedule(keep: ReadonlySet<number>): void {
    const state = this.state!;
    const settings: PlanSettings = { speed: state.speed, transpose: state.transpose, octaveFold: state.octaveFold, rangeEnd: state.rangeEnd };
    const plan = planVoices(state.notes, state.musicTime, state.lastAudioTime, settings, (name) => this.audio.buffer(name) !== undefined, keep);
    this.lookahead = startPlan(plan);
    this.topUp();
    if (this.topUpTimer === null) this.topUpTimer = setInterval(() => this.topUp(), TOP_UP_INTERVAL_MS);
  }

  private topUp(): void {
    if (!this.lookahead) return;
    const now = this.now();
    const { state, due } = topUp(this.lookahead, now, horizonFor(typeof document !== 'undefined' && document.hidden));
    this.lookahead = state;
    for (const planned of due) this.startVoice(planned, now);
    this.peakVoices = Math.max(this.peakVoices, this.voices.length);
  }

  private startVoice(planned: PlannedVoice, now: number): void {
    const ctx = this.audio.context();
    const source = ctx.createBufferSource();
    source.buffer = this.audio.buffer(planned.name)!;
    const gain = ctx.createGain();
    const begin = Math.max(planned.startSec, now);
    gain.gain.setValueAtTime(1, begin);
    gain.gain.setValueAtTime(1, Math.max(begin, planned.holdEndSec));
    gain.gain.exponentialRampToValueAtTime(MIN_GAIN, Math.max(begin, planned.endSec));
    source.connect(gain);
    gain.connect(this.audio.output());
    source.start(begin, 0);
    source.stop(Math.max(planned.endSec, now + 0.02));
    const voice: Voice = { source, gain, startSec: planned.startSec, index: planned.index };
    source.onended = () => {
      this.voices = this.voices.filter((other) => other !== voice);
      gain.disconnect();
    };
    this.voices.push(voice);
  }

  private armEnd(): void {
    const state = this.state;
    if (!state || state.paused) return;
    const remaining = (Math.min(state.total, state.rangeEnd) - state.musicTime) / state.speed;
    if (remaining <= 0) this.end();
    else this.endTimer = setTimeout(() => this.end(), Math.ceil((remaining + 0.08) * 1000));
  }

  private end(): void {
    this.cancelTimers();
    this.state = null;
    this.cursor = null;
    this.cutAll();
    this.takeOnEnd()?.();
  }

  private takeOnEnd(): (() => void) | null {
    const onEnd = this.onEnd;
    this.onEnd = null;
    return onEnd;
  }

  private cancelEnd(): void {
    if (this.endTimer !== null) clearTimeout(this.endTimer);
    this.endTimer = null;
  }

  private cancelTimers(): void {
    this.cancelEnd();
    if (this.frame !== null) cancelAnimationFrame(this.frame);
    this.frame = null;
    this.pendingLive = {};
    if (this.topUpTimer !== null) clearInterval(this.topUpTimer);
    this.topUpTimer = null;
    this.lookahead = null;
  }

  private cut(voice: Voice): void {
    voice.source.onended = null;
    try {
      voice.source.stop();
    } catch {
      // Never started: nothing sounds.
    }
    voice.gain.disconnect();
  }

  private cutAll(): void {
    this.voices.forEach((voice) => this.cut(voice));
    this.voices = [];
    this.lookahead = null;
    if (this.topUpTimer !== null) clearInterval(this.topUpTimer);
    this.topUpTimer = null;
  }

  private fadeOutAll(seconds: number): void {
    if (this.voices.length === 0) return;
    const now = this.now();
    const length = Math.max(0.02, seconds);
    for (const voice of this.voices) {
      const from = Math.max(MIN_GAIN, voice.gain.gain.value);
      voice.gain.gain.cancelScheduledValues(now);
      voice.gain.gain.setValueAtTime(from, now);
      voice.gain.gain.exponentialRampToValueAtTime(MIN_GAIN, now + length);
      voice.source.onended = null;
      try {
        voice.source.stop(now + length + 0.02);
      } catch {
        // Never started: nothing sounds.
      }
      setTimeout(() => voice.gain.disconnect(), Math.ceil((seconds + 0.04) * 1000));
    }
    this.voices = [];
  }
}
