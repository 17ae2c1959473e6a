// Which sample each preview note plays, and when, for a start at one score position. Pure: the
// player hands the planned voices to the audio engine a few seconds ahead (audio/scheduler.ts).
import type { PreviewNote } from '../../bridge';
import { pitchOfName } from '../../core/noteNames';
import type { Voice } from '../../core/voice';
import { foldToRange, isPlayable } from './pitch';

/** A voice playing one note of the list: the sample at full level, never looped. */
export interface PreviewVoice extends Voice {
  /** Index of the note in the played list. */
  readonly index: number;
}

export interface PlanSettings {
  speed: number;
  transpose: number;
  octaveFold: boolean;
  rangeEnd: number;
}

/** How long a note of `dur` seconds is held and faded: long notes fade longer, never under 0.45 s. */
export function envelope(dur: number): { hold: number; fade: number } {
  if (dur <= 1.25) return { hold: dur, fade: 0.5 };
  const fade = Math.min(1.4, Math.max(0.45, 0.28 * dur));
  return { hold: Math.max(0.8, dur - fade), fade };
}

export function noteEnvelope(note: PreviewNote): { hold: number; fade: number } {
  return note.hold === undefined || note.fade === undefined ? envelope(note.dur) : { hold: note.hold, fade: note.fade };
}

/** The pitch of the sample a note plays after transposition, or null when it falls silent. */
export function samplePitch(note: PreviewNote, transpose: number, octaveFold: boolean): number | null {
  const source = note.pitch ?? pitchOfName(note.name);
  if (source === null || source === undefined) return null;
  const pitch = Math.round(source + transpose);
  if (octaveFold) return foldToRange(pitch);
  return isPlayable(pitch) ? pitch : null;
}

/** The end of the last sound of the list, in score seconds. */
export function totalSec(notes: readonly PreviewNote[]): number {
  let total = 0;
  for (const note of notes) {
    const { hold, fade } = noteEnvelope(note);
    total = Math.max(total, note.t + hold + fade);
  }
  return total;
}

/**
 * The voices of the notes from score time `fromSec` when that moment sounds at audio time
 * `atSec`; notes before it, at or after the range end, silent ones, those without a loaded
 * sample and the indices in `keep` (voices still sounding) are left out.
 */
export function planVoices(
  notes: readonly PreviewNote[],
  fromSec: number,
  atSec: number,
  settings: PlanSettings,
  loaded: (pitch: number) => boolean,
  keep: ReadonlySet<number> = new Set(),
): PreviewVoice[] {
  const voices: PreviewVoice[] = [];
  notes.forEach((note, index) => {
    if (keep.has(index) || note.t < fromSec - 0.0001 || note.t >= settings.rangeEnd - 0.0001) return;
    const pitch = samplePitch(note, settings.transpose, settings.octaveFold);
    if (pitch === null || !loaded(pitch)) return;
    const { hold, fade } = noteEnvelope(note);
    const startSec = atSec + (note.t - fromSec) / settings.speed;
    const releaseFromSec = startSec + hold / settings.speed;
    const endSec = startSec + (hold + fade) / settings.speed;
    voices.push({ index, pitch, startSec, releaseFromSec, endSec, gain: 1, ramp: 'exponential', loops: false });
  });
  return voices.sort((a, b) => a.startSec - b.startSec);
}
