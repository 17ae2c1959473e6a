// One sound as the audio engine plays it: the sample of a pitch from its start, held at a level,
// then let go. The preview and the editor plan their notes into voices by their own rules; the
// engine only turns voices into Web Audio nodes.

export interface Voice {
  /** The pitch whose sample sounds. */
  readonly pitch: number;
  /** Audio-clock seconds: the sample starts here at `gain`. */
  readonly startSec: number;
  /** The level holds until here, then ramps to `SILENT_GAIN` at `endSec`. */
  readonly releaseFromSec: number;
  readonly endSec: number;
  readonly gain: number;
  readonly ramp: 'exponential' | 'linear';
  /** The sample's sustain loops when the sound outlasts the sample. */
  readonly loops: boolean;
}

/** What a ramp ends on: an exponential ramp cannot reach 0. */
export const SILENT_GAIN = 0.001;

export interface LoopPoints {
  loopStartSec: number;
  loopEndSec: number;
}

/** Where a sample loops under a sound longer than it: only for samples over 0.3 s and sounds
 * longer than the sample by 0.02 s, looping at most the last 0.4 s; null when not looped. */
export function loopPoints(sampleSec: number, soundSec: number): LoopPoints | null {
  if (!(sampleSec > 0.3 && soundSec > sampleSec + 0.02)) return null;
  const loopEndSec = Math.max(0.08, sampleSec - 0.015);
  const loopStartSec = Math.max(0.05, loopEndSec - Math.min(0.4, 0.25 * loopEndSec));
  return loopEndSec - loopStartSec > 0.05 ? { loopStartSec, loopEndSec } : null;
}
