// The preview player: plays a score's preview notes with the harmonica samples, follows speed,
// transposition and octave fold live, pauses, resumes and seeks. Voices go through the audio
// engine a few seconds ahead, so long scores never pile up pending voices. One player per page;
// only the latest start plays.
import type { PreviewNote } from '../bridge';
import { noteName } from '../core/noteNames';
import { planVoices, totalSec, type PlanSettings, type PreviewVoice } from './voicePlan';
import { VoiceEngine } from './engine';
import type { PageAudio } from './pageAudio';
import { SampleLoadError } from './samples';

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

/** Voices starting this soon sound on through a live change. */
const KEEP_WITHIN_SEC = 0.008;

export class PreviewPlayer {
  private state: PlayState | null = null;
  private cursor: number | null = null;
  private readonly engine: VoiceEngine<PreviewVoice>;
  private endTimer: ReturnType<typeof setTimeout> | null = null;
  private frame: number | null = null;
  private pendingLive: Partial<LiveSettings> = {};
  private onEnd: (() => void) | null = null;
  private starts = 0;
  private pauseRequested = false;

  constructor(private readonly audio: PageAudio) {
    this.engine = new VoiceEngine(audio);
  }

  /** The most voices sounding at once, for the benchmark. */
  get peakVoices(): number {
    return this.engine.peakVoices;
  }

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
    this.engine.fadeOutAll(0.5);
    this.takeOnEnd()?.();
    this.state = null;
    this.onEnd = options.onEnd ?? null;
    const ctx = this.audio.context();
    await this.audio.resume();
    await this.audio.load('harmonica').catch((reason: unknown) => {
      throw reason instanceof SampleLoadError ? new Error(`缺少采样 ${noteName(reason.pitch)}`) : reason;
    });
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
    this.engine.fadeOutAll(0.15);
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
    this.engine.cutAll();
  }

  resume(): void {
    this.pauseRequested = false;
    const state = this.state;
    if (!state?.paused) return;
    void this.audio.resume();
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
    this.engine.cutAll();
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
    this.engine.carryOver((voice) => (voice.startSec > now + KEEP_WITHIN_SEC ? null : voice));
    const keep = new Set(this.engine.voices.map((voice) => voice.index));
    this.cancelEnd();
    this.schedule(keep);
    this.armEnd();
  }

  private now(): number {
    return this.engine.nowSec();
  }

  private schedule(keep: ReadonlySet<number>): void {
    const state = this.state!;
    const settings: PlanSettings = {
      speed: state.speed,
      transpose: state.transpose,
      octaveFold: state.octaveFold,
      rangeEnd: state.rangeEnd,
    };
    this.engine.schedule(
      planVoices(
        state.notes,
        state.musicTime,
        state.lastAudioTime,
        settings,
        (pitch) => this.audio.buffer(pitch) !== undefined,
        keep,
      ),
    );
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
    this.engine.cutAll();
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
    this.engine.stopScheduling();
  }
}
