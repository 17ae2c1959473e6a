// The editor's two instruments: the pitches they may write and sound, and their sample files.
import type { InstrumentId } from './chromePrefs';
import { noteName } from './noteNames';

export interface Instrument {
  readonly id: InstrumentId;
  readonly label: string;
  readonly low: number;
  readonly high: number;
}

export const instruments: Record<InstrumentId, Instrument> = {
  harmonica: { id: 'harmonica', label: 'dav口琴', low: 60, high: 97 },
  piano: { id: 'piano', label: '钢琴', low: 21, high: 108 },
};

export function inRange(instrument: Instrument, pitch: number): boolean {
  return pitch >= instrument.low && pitch <= instrument.high;
}

/** The page path of the sample of a pitch in the instrument's range. */
export function samplePath(instrument: InstrumentId, pitch: number): string {
  if (instrument === 'harmonica') return `/harmonica-notes/Harmonica_${noteName(pitch)}.ogg`;
  return `/piano-notes/${noteName(pitch, 'flat')}.mp3`;
}

/** Every sample path of the instrument, low to high. */
export function samplePaths(instrument: Instrument): string[] {
  const paths: string[] = [];
  for (let pitch = instrument.low; pitch <= instrument.high; pitch++) paths.push(samplePath(instrument.id, pitch));
  return paths;
}
