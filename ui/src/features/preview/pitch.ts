// Pitch names and the harmonica's range as the samples and the game know them.
import { instruments } from '../../core/instruments';
import { noteName } from '../../core/noteNames';

export { noteName };

export const HARMONICA_LOW = instruments.harmonica.low;
export const HARMONICA_HIGH = instruments.harmonica.high;

export function isPlayable(pitch: number): boolean {
  return pitch >= HARMONICA_LOW && pitch <= HARMONICA_HIGH;
}

/** The same pitch class moved by octaves into the harmonica's range. */
export function foldToRange(pitch: number): number {
  let folded = pitch;
  while (folded < HARMONICA_LOW) folded += 12;
  while (folded > HARMONICA_HIGH) folded -= 12;
  return folded;
}
