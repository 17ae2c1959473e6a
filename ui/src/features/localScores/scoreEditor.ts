// Opening the score editor window: empty for a new score, or for one local score.
import { invoke, listen } from '../../bridge';
import { isLocalSongId, LOCAL_SONG_PREFIX } from '../library/song';

const OPEN_FAILED = '打不开制作窗口';

function failureText(error: unknown): string {
  const text = error instanceof Error ? error.message : typeof error === 'string' ? error : '';
  return text.trim() ? text : OPEN_FAILED;
}

/** Opens the editor; rejects with the text to show. */
export async function openScoreEditor(songId?: string, afterClose = false): Promise<void> {
  if (songId !== undefined && !isLocalSongId(songId)) throw new Error('本地曲谱不存在');
  const localId = songId === undefined ? null : songId.slice(LOCAL_SONG_PREFIX.length);
  try {
    await invoke('create_score_editor_window', { localId, afterClose: afterClose || null });
  } catch (error) {
    throw new Error(failureText(error));
  }
}

/**
 * The open editor agreed to close for another local score: open the editor again for that
 * score once the old window is gone. Returns the unsubscribe function.
 */
export function reopenEditorOnReplace(onError: (text: string) => void): () => void {
  return listen<unknown>('score-editor-replace-confirmed', ({ payload }) => {
    const localId = typeof payload === 'string' ? payload.trim() : '';
    if (!localId) return;
    openScoreEditor(LOCAL_SONG_PREFIX + localId, true).catch((error: Error) => onError(error.message));
  });
}
