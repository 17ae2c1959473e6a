// The score view's notes: the fetch with the song's settings and, with the bass filter in use,
// the fetch without it whose extra low notes are shown as filtered out.
import { useEffect, useState } from 'react';
import type { ScoreNote } from '../../../bridge';
import { errorText } from '../../../lib/errorText';
import { scoreNotes } from '../../../lib/notesCache';

export type NotesState =
  | { status: 'loading' }
  | { status: 'failed'; text: string }
  | { status: 'ready'; notes: ScoreNote[]; unfiltered: ScoreNote[] };

export function useScoreNotes(
  songId: string,
  melodyExtract: boolean,
  bass: number,
  tracks: number[] | null,
  reloadKey: number,
): NotesState {
  const [state, setState] = useState<NotesState>({ status: 'loading' });
  // A new list with the same tracks is the same choice.
  const tracksKey = tracks?.join(',') ?? '';
  useEffect(() => {
    let current = true;
    setState({ status: 'loading' });
    Promise.all([
      scoreNotes({ songId, melodyExtract, bassFilterBelow: bass, tracks }),
      bass > 0 ? scoreNotes({ songId, melodyExtract, bassFilterBelow: 0, tracks }) : Promise.resolve([]),
    ]).then(
      ([notes, unfiltered]) => current && setState({ status: 'ready', notes, unfiltered }),
      (reason) => current && setState({ status: 'failed', text: errorText(reason, '谱面加载失败') }),
    );
    return () => {
      current = false;
    };
  }, [songId, melodyExtract, bass, tracksKey, reloadKey]);
  return state;
}
