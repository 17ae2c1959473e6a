// The bass filter the player saved for a song in "harmonica_song_prefs", which the upload writes
// into the file it sends.
import { readKey } from '../../lib/storage';

const PREFS_KEY = 'harmonica_song_prefs';
const NAMES = ['C', 'C#', 'D', 'D#', 'E', 'F', 'F#', 'G', 'G#', 'A', 'A#', 'B'];

/** The MIDI note below which notes are dropped, or null when the song has no active filter. */
export function savedBassFilter(songId: string, raw: string | null = readKey(PREFS_KEY)): number | null {
  try {
    const prefs = JSON.parse(raw ?? '{}')?.[songId];
    const below = prefs?.bassFilterBelow;
    if (prefs?.bassFilterEnabled !== true || typeof below !== 'number' || !Number.isInteger(below)) return null;
    return below >= 0 && below <= 127 ? below : null;
  } catch {
    return null;
  }
}

/** A MIDI note as a name with its octave (60 is C4). */
export function midiNoteName(note: number): string {
  return `${NAMES[note % 12]}${Math.floor(note / 12) - 1}`;
}
