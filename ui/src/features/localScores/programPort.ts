// The local scores' calls on the program: analysing, saving and deleting a MIDI file, and opening
// the score editor. The dialogs and actions take them as a port, so a test hands them a fake.
import { invoke, type MidiAnalysis } from '../../bridge';
import { updateLocalIndex } from '../../lib/localIndex';
import type { LocalSavePort } from './localAdd';
import { openScoreEditor } from './scoreEditor';

export interface LocalScoresPort extends LocalSavePort {
  analyse(bytes: number[]): Promise<MidiAnalysis>;
  /** Opens the score editor, empty or for one local score; rejects with the text to show. */
  openEditor(songId?: string): Promise<void>;
}

export const programLocalScores: LocalScoresPort = {
  analyse: (bytes) => invoke('harmonica_analyze_midi', { bytes }),
  save: (localId, bytes) => invoke('harmonica_save_local_midi', { localId, bytes }),
  remove: (localId) => invoke('harmonica_delete_local_midi', { localId }),
  updateIndex: updateLocalIndex,
  newId: () => crypto.randomUUID(),
  nowIso: () => new Date().toISOString(),
  openEditor: openScoreEditor,
};
