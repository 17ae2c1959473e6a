// The editor's sound: the current instrument's samples, playback of the score's segments and the
// audition of a single held pitch, both through the page's audio engine. The timing comes from
// the pure voice plan.
import { VoiceEngine } from '../../audio/engine';
import type { PageAudio } from '../../audio/pageAudio';
import { SampleLoadError } from '../../audio/samples';
import type { InstrumentId } from '../../core/chromePrefs';
import { type EditorVoice, isSameSegment, keepsVoice, planVoices, voiceGain } from '../../core/editorVoices';
import type { SoundSegment } from '../../core/leadLine';
import type { Voice } from '../../core/voice';

const START_DELAY_SEC = 0.02;
const RESCHEDULE_DELAY_SEC = 0.005;
const AUDITION_MAX_SEC = 8;
const AUDITION_RELEASE_SEC = 0.06;
const AUDITION_VELOCITY = 100;

export class EditorSound {
  private readonly playback: VoiceEngine<EditorVoice>;
  private readonly audition: VoiceEngine<Voice>;

  constructor(private readonly audio: PageAudio) {
    this.playback = new VoiceEngine(audio);
    this.audition = new VoiceEngine(audio);
  }

  get peakVoices(): number {
    return this.playback.peakVoices;
  }

  nowSec(): number {
    return this.playback.nowSec();
  }

  /** Asks the context to run; never waits on it for long (it may never settle before a gesture). */
  unlock(): Promise<void> {
    return this.audio.resume();
  }

  /** Loads every sample of the instrument; the first that cannot be had fails the load with
   * "采样加载失败: <file>", and the next call tries again. */
  useInstrument(id: InstrumentId): Promise<void> {
    return this.audio.load(id).catch((reason: unknown) => {
      throw reason instanceof SampleLoadError ? new Error(`采样加载失败: ${reason.fileName}`) : reason;
    });
  }

  /** Plays the segments from `fromBeat` at `beatsPerSec`; with `isReschedule` the sound carries
   * on: voices under way that still belong to the music keep sounding with a new release. */
  play(segments: readonly SoundSegment[], fromBeat: number, beatsPerSec: number, isReschedule = false): void {
    const now = this.nowSec();
    const plan = planVoices(
      segments,
      fromBeat,
      now + (isReschedule ? RESCHEDULE_DELAY_SEC : START_DELAY_SEC),
      beatsPerSec,
    );
    const kept = new Set<SoundSegment>();
    if (isReschedule) {
      this.playback.carryOver((voice) => {
        const match = plan.find((planned) => isSameSegment(planned.segment, voice.segment));
        if (!match || !keepsVoice(voice.startSec, match.segment, now, fromBeat)) return null;
        kept.add(match.segment);
        return { ...match, startSec: voice.startSec };
      });
    } else {
      this.playback.cutAll();
    }
    this.playback.schedule(plan.filter((planned) => !kept.has(planned.segment)));
  }

  stop(): void {
    this.playback.cutAll();
  }

  /** Holds a pitch (up to 8 s, no envelope) until `releaseAudition`. */
  auditionPitch(pitch: number): void {
    this.releaseAudition();
    const now = this.nowSec();
    const endSec = now + AUDITION_MAX_SEC;
    this.audition.schedule([
      {
        pitch,
        startSec: now,
        releaseFromSec: endSec,
        endSec,
        gain: voiceGain(AUDITION_VELOCITY),
        ramp: 'linear',
        loops: true,
      },
    ]);
  }

  releaseAudition(): void {
    this.audition.fadeOutAll(AUDITION_RELEASE_SEC, 'linear');
  }

  close(): void {
    this.stop();
    this.releaseAudition();
    this.audio.close();
  }
}
