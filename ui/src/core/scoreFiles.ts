// Tempo and title of a score coming from a stored local score or an imported MIDI file.
import { DEFAULT_BPM } from './score';

const MIDI_ENDING = /\.midi?$/i;

function positive(value: number | null | undefined): number | null {
  return typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : null;
}

/** A stored score's tempo: the file's if positive, else its index record's, else 120. */
export function openedBpm(fileBpm: number, recordBpm: number | null | undefined): number {
  return positive(fileBpm) ?? positive(recordBpm) ?? DEFAULT_BPM;
}

/** A stored score's title: the index record's, else the file's, else "未命名". */
export function openedTitle(recordTitle: string | null | undefined, fileTitle: string): string {
  return recordTitle?.trim() || fileTitle.trim() || '未命名';
}

export function isMidiFileName(name: string): boolean {
  return MIDI_ENDING.test(name);
}

/** An imported file's tempo: its own if positive, else 120. */
export function importedBpm(fileBpm: number): number {
  return positive(fileBpm) ?? DEFAULT_BPM;
}

/** The title a file name suggests: without ".mid"/".midi", trimmed; the whole name when nothing
 * else is left. */
export function titleFromFileName(fileName: string): string {
  return fileName.replace(MIDI_ENDING, '').trim() || fileName;
}

/** An imported file's title: its own, else the one its file name suggests. */
export function importedTitle(fileTitle: string, fileName: string): string {
  return fileTitle.trim() || titleFromFileName(fileName);
}
