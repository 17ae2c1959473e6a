// The editor's voices as plain numbers: when each sound starts and stops on the audio clock, how
// loud it is and how it lets go. The audio engine only turns these into Web Audio nodes.
import type { SoundSegment } from './leadLine';
import type { Voice } from './voice';

/** A voice's timing in audio-clock seconds. */
export type VoiceEnvelope = Pick<Voice, 'startSec' | 'releaseFromSec' | 'endSec' | 'ramp'>;

/** A voice playing one segment of the score. */
export interface EditorVoice extends Voice {
  readonly segment: SoundSegment;
}

export const LAST_NOTE_GAP_SEC = 0.12;
const MAX_RELEASE_SEC = 0.02;
const ROOM_SEC = 0.004;
const SHORTEST_RAMP_SEC = 0.008;
const KEEP_WITHIN_SEC = 0.012;

/** Gain of a note from its velocity. */
export function voiceGain(velocity: number): number {
  return 0.4 + (0.6 * velocity) / 127;
}

/** The silence after each segment before the next one starts, in beats (null for the last):
 * segments are in start order. */
export function gapsAfter(segments: readonly SoundSegment[]): (number | null)[] {
  return segments.map((segment, i) => {
    for (let j = i + 1; j < segments.length; j++) {
      if (segments[j].t > segment.t) return segments[j].t - segment.end;
    }
    return null;
  });
}

/** The envelope of a sound from `startSec` to `endSec` with `gapSec` of silence before the next
 * one: a release of up to 0.02 s past the end, exponential when there is room for it, else a
 * short linear ramp. */
export function envelope(startSec: number, endSec: number, gapSec: number): VoiceEnvelope {
  const release = Math.min(MAX_RELEASE_SEC, Math.max(0, gapSec - ROOM_SEC));
  const fade = release > ROOM_SEC ? release : Math.min(0.008, Math.max(ROOM_SEC, 0.15 * (endSec - startSec)));
  const stopSec = endSec + release;
  const releaseFromSec = stopSec - fade;
  if (releaseFromSec - startSec < ROOM_SEC || fade < ROOM_SEC) {
    return {
      startSec,
      releaseFromSec: startSec,
      endSec: Math.max(stopSec, startSec + SHORTEST_RAMP_SEC),
      ramp: 'linear',
    };
  }
  return { startSec, releaseFromSec, endSec: stopSec, ramp: 'exponential' };
}

/** Where playback of the score from beat `fromBeat` puts each segment, with audio time `atSec`
 * for `fromBeat` and `beatsPerSec` the transport speed. Segments already over are left out, a
 * segment under way starts at once with what is left of it. Every envelope lasts at least
 * 0.008 s, so no voice ends as it starts. */
export function planVoices(
  segments: readonly SoundSegment[],
  fromBeat: number,
  atSec: number,
  beatsPerSec: number,
): EditorVoice[] {
  const gaps = gapsAfter(segments);
  const voices: EditorVoice[] = [];
  segments.forEach((segment, i) => {
    if (segment.end <= fromBeat) return;
    const startSec = atSec + (Math.max(segment.t, fromBeat) - fromBeat) / beatsPerSec;
    const endSec = atSec + (segment.end - fromBeat) / beatsPerSec;
    const gap = gaps[i];
    const shape = envelope(startSec, endSec, gap === null ? LAST_NOTE_GAP_SEC : gap / beatsPerSec);
    voices.push({ segment, pitch: segment.note.pitch, gain: voiceGain(segment.note.velocity), loops: true, ...shape });
  });
  return voices;
}

/** Whether two segments are the same stretch of the same note. */
export function isSameSegment(a: SoundSegment, b: SoundSegment): boolean {
  return a.note === b.note && a.t === b.t && a.end === b.end;
}

/** Whether rescheduling at `nowSec` from beat `positionBeat` lets a voice sound on (with its
 * release rewritten) instead of starting it anew: it began before now + 0.012 s and its segment
 * reaches beyond the position. */
export function keepsVoice(
  voiceStartSec: number,
  segment: SoundSegment,
  nowSec: number,
  positionBeat: number,
): boolean {
  return voiceStartSec < nowSec + KEEP_WITHIN_SEC && segment.end > positionBeat;
}
