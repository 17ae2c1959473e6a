// Adding a MIDI file as a local score: the file is saved first, then the index gets its record;
// when the index cannot be written the saved file is deleted again, so nothing is half added.
import type { MidiAnalysis } from '../../bridge';
import { titleFromFileName } from '../../core/scoreFiles';
import { errorText } from '../../lib/errorText';
import { updateLocalIndex, type LocalScoreRecord } from '../../lib/localIndex';

export interface LocalSavePort {
  save(localId: string, bytes: number[]): Promise<MidiAnalysis>;
  remove(localId: string): Promise<unknown>;
  /** The index change, read and written in one step; false when the write failed. */
  updateIndex: typeof updateLocalIndex;
  newId(): string;
  nowIso(): string;
}

export interface NewLocalScore {
  bytes: number[];
  fileName: string;
  title: string;
  authorName: string;
}

/** Saves the file and puts its record at the front of the index; rejects with the text to show. */
export async function addLocalScore(port: LocalSavePort, score: NewLocalScore): Promise<LocalScoreRecord> {
  const localId = port.newId();
  let analysis: MidiAnalysis;
  try {
    analysis = await port.save(localId, score.bytes);
  } catch (error) {
    throw new Error(errorText(error, '添加本地曲谱失败'));
  }
  const now = port.nowIso();
  const record: LocalScoreRecord = {
    localId,
    title: score.title.trim() || titleFromFileName(score.fileName),
    authorName: score.authorName,
    durationMs: analysis.duration_ms,
    bpm: analysis.bpm,
    fileName: score.fileName,
    createdAt: now,
    updatedAt: now,
  };
  if (!port.updateIndex((records) => [record, ...records.filter((entry) => entry.localId !== localId)])) {
    await port.remove(localId).catch(() => undefined);
    throw new Error('添加本地曲谱失败');
  }
  return record;
}
