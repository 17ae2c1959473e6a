// What the editor sounds: every audible note, or with "单音" on a single line that follows the
// highest held note. The parts of notes the line leaves out are drawn faded.
import { inRange, type Instrument } from './instruments';
import { type EditorNote, noteEnd } from './note';

/** A stretch of one note that sounds, in beats. */
export interface SoundSegment {
  readonly note: EditorNote;
  readonly t: number;
  readonly end: number;
}

const SAME_TIME_BEATS = 0.000001;

/** Whether `a` wins over `b` as the sounding note: higher pitch, then later start, then higher
 * velocity, then later in the list (`a` is the later one). */
function outranks(a: EditorNote, b: EditorNote): boolean {
  if (a.pitch !== b.pitch) return a.pitch > b.pitch;
  if (a.t !== b.t) return a.t > b.t;
  return a.velocity >= b.velocity;
}

/** The monophonic line over the given notes (in list order): at every time where notes start or
 * end (times within 0.000001 beats count as one) the sounding note is the best active one; a
 * segment is emitted each time it changes, when longer than 0.000001 beats. */
export function leadLine(notes: readonly EditorNote[]): SoundSegment[] {
  const times = [...new Set(notes.flatMap((n) => [n.t, noteEnd(n)]))].sort((a, b) => a - b);
  const events: number[] = [];
  for (const time of times) {
    if (events.length === 0 || time - events[events.length - 1] > SAME_TIME_BEATS) events.push(time);
  }
  const segments: SoundSegment[] = [];
  let sounding: EditorNote | null = null;
  let since = 0;
  // Sweep in start order keeping the held notes; `outranks` needs list order for its last rule.
  const order = notes.map((_, i) => i).sort((a, b) => notes[a].t - notes[b].t || a - b);
  let next = 0;
  let held: number[] = [];
  for (const time of events) {
    while (next < order.length && notes[order[next]].t <= time + SAME_TIME_BEATS) held.push(order[next++]);
    held = held.filter((i) => noteEnd(notes[i]) > time + SAME_TIME_BEATS);
    let best = -1;
    for (const i of held) {
      if (best < 0 || (i > best ? outranks(notes[i], notes[best]) : !outranks(notes[best], notes[i]))) best = i;
    }
    const bestNote = best < 0 ? null : notes[best];
    if (bestNote === sounding) continue;
    if (sounding && time - since > SAME_TIME_BEATS) segments.push({ note: sounding, t: since, end: time });
    sounding = bestNote;
    since = time;
  }
  return segments;
}

/** Every note sounds whole, if it has length. */
export function allNotes(notes: readonly EditorNote[]): SoundSegment[] {
  return notes.filter((n) => n.dur > SAME_TIME_BEATS).map((note) => ({ note, t: note.t, end: noteEnd(note) }));
}

/** What playback sounds: the notes in the instrument's range (the others stay silent), as the
 * lead line or whole. */
export function soundSegments(notes: readonly EditorNote[], instrument: Instrument, isLead: boolean): SoundSegment[] {
  const audible = notes.filter((note) => inRange(instrument, note.pitch));
  return isLead ? leadLine(audible) : allNotes(audible);
}

/** For each note, the stretches (beats) the lead line leaves out: drawn at reduced opacity. */
export function coveredParts(
  notes: readonly EditorNote[],
  line: readonly SoundSegment[],
): Map<EditorNote, [number, number][]> {
  const sounding = new Map<EditorNote, SoundSegment[]>();
  for (const segment of line) sounding.set(segment.note, [...(sounding.get(segment.note) ?? []), segment]);
  const covered = new Map<EditorNote, [number, number][]>();
  for (const note of notes) {
    const parts: [number, number][] = [];
    let from = note.t;
    for (const segment of sounding.get(note) ?? []) {
      if (segment.t - from > SAME_TIME_BEATS) parts.push([from, segment.t]);
      from = segment.end;
    }
    if (noteEnd(note) - from > SAME_TIME_BEATS) parts.push([from, noteEnd(note)]);
    if (parts.length > 0) covered.set(note, parts);
  }
  return covered;
}
