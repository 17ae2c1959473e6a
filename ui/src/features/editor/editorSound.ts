// The editor's sound: one audio context, the current instrument's samples, playback through the
// look-ahead scheduler and the audition of a single held pitch. The timing comes from the pure
// voice plan; this module only builds the Web Audio nodes.
import type { InstrumentId } from '../../core/chromePrefs';
import { keepsVoice, loopPoints, planVoices, voiceGain, type VoiceEnvelope } from '../../core/editorVoices';
import { type Instrument, instruments, samplePath } from '../../core/instruments';
import type { SoundSegment } from '../../core/leadLine';
import { horizonFor, type LookaheadState, startPlan, TOP_UP_INTERVAL_MS, topUp } from '../../audio/scheduler';
import { installAudioTap } from '../../audio/audioTap';
import { resumeBounded } from '../../audio/samples';

const START_DELAY_SEC = 0.02;
const RESCHEDULE_DELAY_SEC = 0.005;
const AUDITION_MAX_SEC = 8;
const AUDITION_RELEASE_SEC = 0.06;

interface PlannedVoice {
  segment: SoundSegment;
  envelope: VoiceEnvelope;
  startSec: number;
  endSec: number;
}

interface LiveVoice {
  segment: SoundSegment;
  startSec: number;
  source: AudioBufferSourceNode;
  gain: GainNode;
}

function sampleName(path: string): string {
  return path.slice(path.lastIndexOf('/') + 1);
}

export class EditorSound {
  private readonly context = new AudioContext();
  private readonly master = this.context.createGain();
  private buffers = new Map<string, AudioBuffer>();
  private instrument: Instrument = instruments.harmonica;
  private loading: Promise<void> | null = null;
  private lookahead: LookaheadState<PlannedVoice> | null = null;
  private timer: ReturnType<typeof setInterval> | null = null;
  private live: LiveVoice[] = [];
  private audition: { source: AudioBufferSourceNode; gain: GainNode } | null = null;

  constructor() {
    this.master.connect(this.context.destination);
    installAudioTap(() => this.context, () => this.master);
  }

  nowSec(): number {
    return this.context.currentTime;
  }

  /** Asks the context to run; never waits on it for long (it may never settle before a gesture). */
  unlock(): Promise<void> {
    return resumeBounded(this.context);
  }

  /** Loads every sample of the instrument; the first that cannot be had fails the load with
   * "采样加载失败: <name>", and the next call tries again. */
  useInstrument(id: InstrumentId): Promise<void> {
    if (this.instrument.id !== id) {
      this.instrument = instruments[id];
      this.buffers = new Map();
      this.loading = null;
    }
    this.loading ??= this.loadAll(this.instrument).catch((reason: unknown) => {
      this.loading = null;
      throw reason;
    });
    return this.loading;
  }

  private async loadAll(instrument: Instrument): Promise<void> {
    const loads: Promise<void>[] = [];
    for (let pitch = instrument.low; pitch <= instrument.high; pitch++) {
      const path = samplePath(instrument.id, pitch);
      if (this.buffers.has(path)) continue;
      loads.push(
        fetch(path)
          .then((response) => {
            if (!response.ok) throw new Error(String(response.status));
            return response.arrayBuffer();
          })
          .then((data) => this.context.decodeAudioData(data))
          .then((buffer) => {
            if (this.instrument === instrument) this.buffers.set(path, buffer);
          })
          .catch(() => {
            throw `采样加载失败: ${sampleName(path)}`;
          }),
      );
    }
    await Promise.all(loads);
  }

  get loadedCount(): number {
    return this.buffers.size;
  }

  private buffer(pitch: number): AudioBuffer | undefined {
    return this.buffers.get(samplePath(this.instrument.id, pitch));
  }

  /** Plays the segments from `fromBeat` at `beatsPerSec`; with `isReschedule` the sound carries
   * on: voices under way that still belong to the music keep sounding with a new release. */
  play(segments: readonly SoundSegment[], fromBeat: number, beatsPerSec: number, isReschedule = false): void {
    const now = this.context.currentTime;
    const plan = planVoices(segments, fromBeat, now + (isReschedule ? RESCHEDULE_DELAY_SEC : START_DELAY_SEC), beatsPerSec);
    const kept = new Set<SoundSegment>();
    if (isReschedule) {
      for (const voice of this.live) {
        const match = plan.find(
          (p) => p.segment.note === voice.segment.note && p.segment.t === voice.segment.t && p.segment.end === voice.segment.end,
        );
        if (match && keepsVoice(voice.startSec, match.segment, now, fromBeat)) {
          kept.add(match.segment);
          this.rewriteRelease(voice, match.envelope);
        } else {
          this.cut(voice);
        }
      }
      this.live = this.live.filter((voice) => kept.has(voice.segment));
    } else {
      this.stopVoices();
    }
    this.lookahead = startPlan(
      plan.filter((p) => !kept.has(p.segment)).map((p) => ({ ...p, startSec: p.envelope.startSec, endSec: p.envelope.endSec })),
    );
    this.timer ??= setInterval(() => this.topUp(), TOP_UP_INTERVAL_MS);
    this.topUp();
  }

  private topUp(): void {
    if (!this.lookahead) return;
    const { state, due } = topUp(this.lookahead, this.context.currentTime, horizonFor(document.hidden));
    this.lookahead = state;
    for (const voice of due) this.start(voice);
  }

  private start(voice: PlannedVoice): void {
    const buffer = this.buffer(voice.segment.note.pitch);
    if (!buffer) return;
    const { startSec, releaseFromSec, endSec, ramp } = voice.envelope;
    const source = this.sourceOf(buffer, endSec - startSec);
    const gain = this.context.createGain();
    const level = voiceGain(voice.segment.note.velocity);
    gain.gain.setValueAtTime(level, startSec);
    gain.gain.setValueAtTime(level, releaseFromSec);
    if (ramp === 'exponential') gain.gain.exponentialRampToValueAtTime(0.001, endSec);
    else gain.gain.linearRampToValueAtTime(0.001, endSec);
    source.connect(gain).connect(this.master);
    source.start(Math.max(startSec, this.context.currentTime));
    source.stop(endSec);
    const live: LiveVoice = { segment: voice.segment, startSec, source, gain };
    this.live.push(live);
    source.onended = () => {
      this.live = this.live.filter((v) => v !== live);
    };
  }

  /** A source of the sample, looping its sustain when the sound lasts longer than the sample. */
  private sourceOf(buffer: AudioBuffer, lengthSec: number): AudioBufferSourceNode {
    const source = this.context.createBufferSource();
    source.buffer = buffer;
    const loop = loopPoints(buffer.duration, lengthSec);
    if (loop) {
      source.loop = true;
      source.loopStart = loop.loopStartSec;
      source.loopEnd = loop.loopEndSec;
    }
    return source;
  }

  private rewriteRelease(voice: LiveVoice, envelope: VoiceEnvelope): void {
    const now = this.context.currentTime;
    const param = voice.gain.gain;
    param.cancelAndHoldAtTime(now);
    const level = voiceGain(voice.segment.note.velocity);
    if (envelope.releaseFromSec > now) param.setValueAtTime(level, envelope.releaseFromSec);
    if (envelope.ramp === 'exponential') param.exponentialRampToValueAtTime(0.001, Math.max(now + 0.004, envelope.endSec));
    else param.linearRampToValueAtTime(0.001, Math.max(now + 0.008, envelope.endSec));
    voice.source.stop(Math.max(now + 0.008, envelope.endSec));
  }

  private cut(voice: LiveVoice): void {
    try {
      voice.source.stop();
    } catch {
      // Already stopped.
    }
    voice.source.disconnect();
  }

  private stopVoices(): void {
    for (const voice of this.live) this.cut(voice);
    this.live = [];
  }

  stop(): void {
    this.lookahead = null;
    if (this.timer !== null) clearInterval(this.timer);
    this.timer = null;
    this.stopVoices();
  }

  /** Holds a pitch (up to 8 s, no envelope) until `releaseAudition`. */
  auditionPitch(pitch: number): void {
    this.releaseAudition();
    const buffer = this.buffer(pitch);
    if (!buffer) return;
    const now = this.context.currentTime;
    const source = this.sourceOf(buffer, AUDITION_MAX_SEC);
    const gain = this.context.createGain();
    gain.gain.setValueAtTime(voiceGain(100), now);
    source.connect(gain).connect(this.master);
    source.start(now);
    source.stop(now + AUDITION_MAX_SEC);
    this.audition = { source, gain };
  }

  releaseAudition(): void {
    if (!this.audition) return;
    const now = this.context.currentTime;
    const { source, gain } = this.audition;
    gain.gain.cancelScheduledValues(now);
    gain.gain.setValueAtTime(gain.gain.value, now);
    gain.gain.linearRampToValueAtTime(0.001, now + AUDITION_RELEASE_SEC);
    try {
      source.stop(now + AUDITION_RELEASE_SEC);
    } catch {
      // Already stopped.
    }
    this.audition = null;
  }

  close(): void {
    this.stop();
    this.releaseAudition();
    void this.context.close().catch(() => undefined);
  }
}
