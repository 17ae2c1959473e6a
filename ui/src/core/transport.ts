// The editor's transport: where playback is, in beats, and where it starts from.

export interface Transport {
  /** Beats per second: bpm / 60. */
  readonly speed: number;
  readonly isPlaying: boolean;
  /** Position in beats when playback started (or the stopped position). */
  readonly musicBeat: number;
  /** Clock time at which playback started, seconds. */
  readonly startedAtSec: number;
}

const CONTENT_MIN_BEATS = 0.05;
const CUE_BEFORE_END_BEATS = 0.02;

export function stoppedTransport(bpm: number, beat: number): Transport {
  return { speed: bpm / 60, isPlaying: false, musicBeat: beat, startedAtSec: 0 };
}

/** The position in beats at clock time `nowSec`. */
export function positionAt(transport: Transport, nowSec: number): number {
  if (!transport.isPlaying) return transport.musicBeat;
  return transport.musicBeat + Math.max(0, nowSec - transport.startedAtSec) * transport.speed;
}

/** Where "播放" starts: the cue, unless the score is (nearly) empty or the cue is at or past its
 * end, then the start. */
export function playStartBeat(cueBeat: number, contentEndBeat: number): number {
  const hasContent = contentEndBeat > CONTENT_MIN_BEATS;
  return hasContent && cueBeat < contentEndBeat - CUE_BEFORE_END_BEATS ? Math.max(0, cueBeat) : 0;
}

export function startedTransport(bpm: number, fromBeat: number, nowSec: number): Transport {
  return { speed: bpm / 60, isPlaying: true, musicBeat: fromBeat, startedAtSec: nowSec };
}

/** Whether playback has reached the end of the content and starts again from 0. */
export function shouldWrap(positionBeat: number, contentEndBeat: number): boolean {
  return contentEndBeat > CONTENT_MIN_BEATS && positionBeat >= contentEndBeat;
}

/** A tempo change keeps the beat position and plays on at the new speed. */
export function withTempo(transport: Transport, bpm: number, nowSec: number): Transport {
  return { ...transport, speed: bpm / 60, musicBeat: positionAt(transport, nowSec), startedAtSec: nowSec };
}
