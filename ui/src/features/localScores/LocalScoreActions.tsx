import { Pencil, Trash2 } from 'lucide-react';
import { useState } from 'react';

import { Button } from '../../components/Button';
import { Modal } from '../../components/Modal';
import { errorText } from '../../lib/errorText';
import { localIdOf, type Song } from '../../core/song';
import { notify } from '../../lib/notices';
import { programLocalScores, type LocalScoresPort } from './programPort';

/**
 * The local score's "编辑" and "删除". Deleting first lets the page close the song's panel, which
 * stops its preview and performance, then removes the file and the record.
 */
export function LocalScoreActions({
  song,
  onDeleting,
  onDeleted,
  port = programLocalScores,
}: {
  song: Song;
  onDeleting: () => void;
  onDeleted: () => void;
  port?: LocalScoresPort;
}) {
  const [confirming, setConfirming] = useState(false);
  const [deleting, setDeleting] = useState(false);

  const remove = async () => {
    if (deleting) return;
    setDeleting(true);
    onDeleting();
    try {
      const localId = localIdOf(song.songId);
      await port.remove(localId);
      if (!port.updateIndex((records) => records.filter((record) => record.localId !== localId)))
        throw new Error('删除失败');
      setConfirming(false);
      onDeleted();
    } catch (error) {
      notify('error', errorText(error, '删除失败'));
    } finally {
      setDeleting(false);
    }
  };

  return (
    <>
      <button
        type="button"
        title="编辑"
        onClick={() => port.openEditor(song.songId).catch((error: Error) => notify('error', error.message))}
        className="grid size-8 place-items-center rounded-lg text-muted transition-colors hover:bg-sunken hover:text-ink"
      >
        <Pencil size={14} aria-hidden />
      </button>
      <Button tone="quiet" className="h-8 gap-1 px-2 hover:text-danger" onClick={() => setConfirming(true)}>
        <Trash2 size={14} aria-hidden />
        删除
      </Button>
      {confirming && (
        <Modal open title="删除本地曲谱？" onClose={() => !deleting && setConfirming(false)}>
          <p className="mt-2 text-sm text-muted">{`确定删除「${song.title}」？只会移除软件内保存的那份 MIDI 副本，不会删除你电脑里原来的文件。此操作无法撤销。`}</p>
          <div className="mt-5 flex justify-end gap-2">
            <Button onClick={() => setConfirming(false)} disabled={deleting}>
              取消
            </Button>
            <Button
              tone="primary"
              className="bg-danger text-danger-ink"
              disabled={deleting}
              onClick={() => void remove()}
            >
              {deleting ? '删除中…' : '删除'}
            </Button>
          </div>
        </Modal>
      )}
    </>
  );
}
