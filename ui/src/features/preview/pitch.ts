// Pitch names and the harmonica's range as the samples and the game know them.

export const HARMONICA_LOW = 60;
export const HARMONICA_HIGH = 97;

const NAMES = ['C', 'Cs', 'D', 'Ds', 'E', 'F', 'Fs', 'G', 'Gs', 'A', 'As', 'B'];

/** "C4" for 60, "Cs7" for 97. */
export function noteName(pitch: number): string {
  return `${NAMES[((pitch % 12) + 12) % 12]}${Math.floor(pitch / 12) - 1}`;
}

/** The pitch of a name written by `noteName`, or null. */
export function pitchOfName(name: string): number | null {
  const match = /^([A-G]s?)(-?\d+)$/.exec(name);
  if (!match) return null;
  const index = NAMES.indexOf(match[1]);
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
