// Opening and saving the editor's score as a local score. Every native step goes through the
// `ScoreStoreBridge` seam, so the whole flow runs against a fake in tests.
import type { Bytes, EditorImport, ScoreNote, MidiAnalysis } from '../../bridge';
import type { NoteId } from '../../core/note';
import { errorText } from '../../lib/errorText';
import { type EditorScore, emptyScore, notesFromSeconds, notesToSeconds } from '../../core/score';
import { openedBpm, openedTitle } from '../../core/scoreFiles';
import { LOCAL_SONGS_CHANGED, type LocalScoreRecord } from '../../lib/localIndex';

export interface ScoreStoreBridge {
  readLocal(localId: string): Promise<Bytes>;
  importMidi(bytes: Bytes): Promise<EditorImport>;
  exportMidi(notes: ScoreNote[], bpm: number, title: string): Promise<Bytes>;
  saveLocal(localId: string, bytes: Bytes): Promise<MidiAnalysis>;
  deleteLocal(localId: string): Promise<void>;
  readIndex(): LocalScoreRecord[];
  /** Re-reads the index, applies the change and writes it in one step; false when the write failed. */
  updateIndex(change: (records: LocalScoreRecord[]) => LocalScoreRecord[]): boolean;
  emit(name: string, payload: unknown): Promise<void>;
  newLocalId(): string;
  nowMs(): number;
}

export const INDEX_WRITE_FAILED = '本地曲谱列表写入失败';

export interface OpenedScore {
  score: EditorScore;
  savedAtMs: number | null;
}

/** A stored local score as the editor's score: the file's notes, the tempo and title by the
 * opening rules, and the record's update time. Throws the text to show on failure. */
export async function openLocalScore(
  bridge: ScoreStoreBridge,
  localId: string,
  nextId: () => NoteId,
): Promise<OpenedScore> {
  try {
    const record = bridge.readIndex().find((r) => r.localId === localId);
    const imported = await bridge.importMidi(await bridge.readLocal(localId));
    const bpm = openedBpm(imported.bpm, record?.bpm);
    const updated = record ? Date.parse(record.updatedAt) : NaN;
    return {
      score: {
        ...emptyScore,
        notes: notesFromSeconds(imported.notes, bpm, nextId),
        bpm,
        title: openedTitle(record?.title, imported.title),
      },
      savedAtMs: Number.isFinite(updated) ? updated : null,
    };
  } catch (reason) {
    throw errorText(reason, '读取本地曲谱失败');
  }
}

export interface SaveRequest {
  score: EditorScore;
  /** The local id the page is bound to; null for a score never saved. */
  boundId: string | null;
  title: string;
  authorName: string;
}

export interface SaveResult {
  localId: string;
  isFirstSave: boolean;
  savedAtMs: number;
}

/** The index with this score's record put in: an existing record is replaced in place (keeping
 * what the new save leaves empty and its creation time), a new one goes to the front. */
export function withRecord(
  records: LocalScoreRecord[],
  localId: string,
  saved: { title: string; authorName: string; analysis: MidiAnalysis; fileName: string; nowIso: string },
): LocalScoreRecord[] {
  const old = records.find((r) => r.localId === localId);
  const record: LocalScoreRecord = {
    localId,
    title: saved.title.trim() || old?.title || saved.fileName.replace(/\.midi?$/i, ''),
    authorName: saved.authorName || old?.authorName || '',
    durationMs: saved.analysis.duration_ms,
    bpm: saved.analysis.bpm,
    fileName: saved.fileName,
    createdAt: old?.createdAt ?? saved.nowIso,
    updatedAt: saved.nowIso,
  };
  return old ? records.map((r) => (r.localId === localId ? record : r)) : [record, ...records];
}

/** Exports the score, writes it as a local score, records it in the index and tells the other
 * windows. A failed index write is reported, and a new score's just-written file is removed so
 * no file is left without its record. Throws the text to show on failure. */
export async function saveScore(bridge: ScoreStoreBridge, request: SaveRequest): Promise<SaveResult> {
  const title = request.title.trim();
  const isFirstSave = request.boundId === null;
  const localId = request.boundId ?? bridge.newLocalId();
  try {
    const bytes = await bridge.exportMidi(
      notesToSeconds(request.score.notes, request.score.bpm),
      request.score.bpm,
      title,
    );
    const analysis = await bridge.saveLocal(localId, bytes);
    const savedAtMs = bridge.nowMs();
    const nowIso = new Date(savedAtMs).toISOString();
    const written = bridge.updateIndex((records) =>
      withRecord(records, localId, {
        title,
        authorName: request.authorName,
        analysis,
        fileName: `${title}.mid`,
        nowIso,
      }),
    );
    if (!written) {
      if (isFirstSave) await bridge.deleteLocal(localId).catch(() => undefined);
      throw INDEX_WRITE_FAILED;
    }
    await bridge.emit(LOCAL_SONGS_CHANGED, null).catch(() => undefined);
    return { localId, isFirstSave, savedAtMs };
  } catch (reason) {
    throw errorText(reason, '保存失败');
  }
}
