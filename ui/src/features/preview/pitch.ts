// Pitch names and the harmonica's range as the samples and the game know them.
import { instruments, noteName, SHARP_NAMES } from '../../core/instruments';

export { noteName };

export const HARMONICA_LOW = instruments.harmonica.low;
export const HARMONICA_HIGH = instruments.harmonica.high;

/** The pitch of a name written by `noteName`, or null. */
export function pitchOfName(name: string): number | null {
  const match = /^([A-G]s?)(-?\d+)$/.exec(name);
  if (!match) return null;
  const index = SHARP_NAMES.indexOf(match[1]);
  return index < 0 ? null : (Number(match[2]) + 1) * 12 + index;
}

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
