// The page's file actions: open the local score of the address, import a MIDI file, save, and
// close (with the question when there are changes, and the replace hand-off to the main window).
import { emit, invoke, windowOp } from '../../bridge';
import { importedState, storedState } from '../../core/saveState';
import { emptyScore, notesFromSeconds } from '../../core/score';
import { importedBpm, importedTitle, isMidiFileName } from '../../core/scoreFiles';
import { storedAuthorName } from '../../account/authorName';
import { readLocalIndex, updateLocalIndex } from '../../lib/localIndex';
import { errorText } from '../../lib/errorText';
import { notify } from '../../lib/notices';
import { editorStore, isScoreChanged, nextNoteId, patch, replaceScore } from './editorState';
import { sound, stopPlay } from './playback';
import { openLocalScore, saveScore, type ScoreStoreBridge } from './scoreStore';

const desktopBridge: ScoreStoreBridge = {
  readLocal: (localId) => invoke('harmonica_read_local_midi', { localId }),
  importMidi: (bytes) => invoke('harmonica_editor_import_midi', { bytes }),
  exportMidi: (notes, bpm, title) => invoke('harmonica_editor_export_midi', { notes, bpm, title }),
  saveLocal: (localId, bytes) => invoke('harmonica_save_local_midi', { localId, bytes }),
  deleteLocal: (localId) => invoke('harmonica_delete_local_midi', { localId }).then(() => undefined),
  readIndex: readLocalIndex,
  updateIndex: updateLocalIndex,
  emit,
  newLocalId: () => crypto.randomUUID(),
  nowMs: () => Date.now(),
};

/** Loads a stored score; the page binds to its id only once it has loaded, so a failed open
 * leaves an unbound empty score that a save can never write over the unreadable file. */
export async function openLocal(localId: string): Promise<void> {
  try {
    const opened = await openLocalScore(desktopBridge, localId, nextNoteId);
    replaceScore(opened.score, storedState(opened.score, opened.savedAtMs), localId);
  } catch (text) {
    notify('error', String(text));
  }
}

let pendingImport: File | null = null;

/** An import replaces the score and cannot be undone, so over unsaved changes it asks first. */
export function chooseImport(file: File): void {
  if (isScoreChanged()) {
    pendingImport = file;
    patch({ dialog: 'import' });
  } else {
    void importFile(file);
  }
}

export function answerImport(isConfirmed: boolean): void {
  const file = pendingImport;
  pendingImport = null;
  patch({ dialog: null });
  if (isConfirmed && file) void importFile(file);
}

async function importFile(file: File): Promise<void> {
  if (!isMidiFileName(file.name)) {
    notify('error', '请选择 .mid 或 .midi 文件');
    return;
  }
  try {
    const bytes = [...new Uint8Array(await file.arrayBuffer())];
    const imported = await invoke('harmonica_editor_import_midi', { bytes });
    stopPlay();
    const bpm = importedBpm(imported.bpm);
    const score = {
      ...emptyScore,
      notes: notesFromSeconds(imported.notes, bpm, nextNoteId),
      bpm,
      title: importedTitle(imported.title, file.name),
    };
    replaceScore(score, importedState, null);
  } catch (reason) {
    notify('error', errorText(reason, 'MIDI 解析失败'));
  }
}

let runningSave: Promise<unknown> | null = null;

export function openSaveDialog(): void {
  const state = editorStore.get();
  if (state.isSaving) return;
  if (state.score.notes.length === 0) notify('error', '还没有可保存的音符');
  else patch({ dialog: 'save' });
}

export async function saveAs(titleEntry: string): Promise<void> {
  const title = titleEntry.trim();
  if (!title) {
    notify('error', '请填写曲名');
    return;
  }
  const state = editorStore.get();
  if (runningSave) return;
  patch({ isSaving: true });
  const score = { ...state.score, title };
  const saving = saveScore(desktopBridge, { score, boundId: state.boundId, title, authorName: storedAuthorName() });
  runningSave = saving.catch(() => undefined);
  try {
    const saved = await saving;
    editorStore.set((s) => ({
      ...s,
      score: { ...s.score, title },
      save: storedState(score, saved.savedAtMs),
      boundId: saved.localId,
      isSaving: false,
      // A question asked while saving (closing) stays; the save dialog gives way.
      dialog: s.dialog !== 'save' && s.dialog !== null ? s.dialog : saved.isFirstSave ? 'firstSave' : null,
    }));
    if (!saved.isFirstSave) notify('success', '已保存到本地曲谱');
  } catch (text) {
    patch({ isSaving: false });
    notify('error', String(text));
  } finally {
    runningSave = null;
  }
}

let isClosing = false;

/** Leaves the window: a save under way finishes first, then, when the main window asked for
 * another score, it is told before the window goes. */
export async function closeNow(): Promise<void> {
  isClosing = true;
  patch({ dialog: null });
  await runningSave;
  stopPlay();
  sound.close();
  const replaceId = editorStore.get().replaceId;
  if (replaceId) await emit('score-editor-replace-confirmed', replaceId).catch(() => undefined);
  await windowOp('destroy').catch(() => windowOp('close').catch(() => undefined));
}

/** The close button, the system's close request and the main window's request for another
 * score all come here: closing at once without changes, else asking first. */
export function requestClose(replaceId: string | null = null): void {
  if (isClosing) return;
  if (replaceId) patch({ replaceId });
  if (!isScoreChanged()) void closeNow();
  else patch({ dialog: 'close' });
}

/** Keeps the native side told whether closing the window from outside must ask first. */
export function reportChanges(): () => void {
  let reported: boolean | null = null;
  const report = () => {
    const hasChanges = isScoreChanged();
    if (hasChanges === reported) return;
    reported = hasChanges;
    void invoke('score_editor_report_changes', { hasChanges }).catch(() => undefined);
  };
  report();
  return editorStore.subscribe(report);
}

export function keepEditing(): void {
  patch({ dialog: null, replaceId: null });
}
