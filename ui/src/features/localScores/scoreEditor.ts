// Opening the score editor window: empty for a new score, or for one local score.
import { invoke } from '../../bridge';
import { errorText } from '../../lib/errorText';
import { isLocalSongId, localIdOf } from '../../core/song';

const OPEN_FAILED = '打不开制作窗口';

/** Opens the editor; rejects with the text to show. */
export async function openScoreEditor(songId?: string): Promise<void> {
  if (songId !== undefined && !isLocalSongId(songId)) throw new Error('本地曲谱不存在');
  const localId = songId === undefined ? null : localIdOf(songId);
  try {
    await invoke('create_score_editor_window', { localId });
  } catch (error) {
    throw new Error(errorText(error, OPEN_FAILED));
  }
}
