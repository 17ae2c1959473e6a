// Every way the pages name a pitch, from one table: the sample files and the game write sharps
// "Cs", the score view's key column "C#", the piano samples flats "Db", and the editor's key
// column labels white keys with a degree or a syllable.
import type { NoteNameStyle } from './chromePrefs';

interface PitchClassNames {
  readonly sharp: string;
  readonly file: string;
  readonly flat: string;
  readonly degree: string;
  readonly syllable: string;
}

const PITCH_CLASSES: readonly PitchClassNames[] = [
  { sharp: 'C', file: 'C', flat: 'C', degree: '1', syllable: 'Do' },
  { sharp: 'C#', file: 'Cs', flat: 'Db', degree: '', syllable: '' },
  { sharp: 'D', file: 'D', flat: 'D', degree: '2', syllable: 'Re' },
  { sharp: 'D#', file: 'Ds', flat: 'Eb', degree: '', syllable: '' },
  { sharp: 'E', file: 'E', flat: 'E', degree: '3', syllable: 'Mi' },
  { sharp: 'F', file: 'F', flat: 'F', degree: '4', syllable: 'Fa' },
  { sharp: 'F#', file: 'Fs', flat: 'Gb', degree: '', syllable: '' },
  { sharp: 'G', file: 'G', flat: 'G', degree: '5', syllable: 'Sol' },
  { sharp: 'G#', file: 'Gs', flat: 'Ab', degree: '', syllable: '' },
  { sharp: 'A', file: 'A', flat: 'A', degree: '6', syllable: 'La' },
  { sharp: 'A#', file: 'As', flat: 'Bb', degree: '', syllable: '' },
  { sharp: 'B', file: 'B', flat: 'B', degree: '7', syllable: 'Si' },
];

/** "file": "Cs4" (the samples and the game); "sharp": "C#4"; "flat": "Db4". */
export type NameSpelling = 'file' | 'sharp' | 'flat';

function pitchClass(pitch: number): PitchClassNames {
  return PITCH_CLASSES[((pitch % 12) + 12) % 12];
}

/** MIDI octave: 60 is in octave 4. */
export function octaveOf(pitch: number): number {
  return Math.floor(pitch / 12) - 1;
}

/** "C4" for 60, "Cs7" (or "C#7", "Db7") for 97. */
export function noteName(pitch: number, spelling: NameSpelling = 'file'): string {
  return `${pitchClass(pitch)[spelling]}${octaveOf(pitch)}`;
}

/** The pitch of a name written by `noteName` in the file spelling, or null. */
export function pitchOfName(name: string): number | null {
  const match = /^([A-G]s?)(-?\d+)$/.exec(name);
  if (!match) return null;
  const index = PITCH_CLASSES.findIndex((names) => names.file === match[1]);
  return index < 0 ? null : (Number(match[2]) + 1) * 12 + index;
}

export function isBlackKey(pitch: number): boolean {
  return pitchClass(pitch).degree === '';
}

/** A white key's scale name, "1".."7" or "Do".."Si"; empty for black keys. */
export function scaleName(pitch: number, style: NoteNameStyle): string {
  const names = pitchClass(pitch);
  return style === 'degree' ? names.degree : names.syllable;
}
