import { FileMusic, Plus } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';

import type { MidiAnalysis } from '../../bridge';
import { Button } from '../../components/Button';
import { FIELD } from '../../components/field';
import { Modal } from '../../components/Modal';
import { isMidiFileName, titleFromFileName } from '../../core/scoreFiles';
import { errorText } from '../../lib/errorText';
import { formatLength } from '../../lib/duration';
import { notify } from '../../lib/notices';
import { addLocalScore } from './localAdd';
import { programLocalScores, type LocalScoresPort } from './programPort';

type Chosen =
  | { phase: 'analysing'; fileName: string }
  | { phase: 'ready'; fileName: string; bytes: number[]; analysis: MidiAnalysis }
  | { phase: 'failed'; fileName: string; error: string };

interface AddLocalScoreProps {
  /** Null without an account. */
  authorName: string | null;
  onAdded: () => void;
  port?: LocalScoresPort;
}

function AddLocalScoreDialog({
  authorName,
  onClose,
  onAdded,
  port,
}: Required<AddLocalScoreProps> & { onClose: () => void }) {
  const [chosen, setChosen] = useState<Chosen | null>(null);
  const [title, setTitle] = useState('');
  const [error, setError] = useState('');
  const [saving, setSaving] = useState(false);
  const input = useRef<HTMLInputElement>(null);
  const titleField = useRef<HTMLInputElement>(null);
  // Only the analysis of the latest chosen file may fill the dialog.
  const choice = useRef(0);

  const choose = async (file: File | undefined) => {
    if (!file) return;
    const mine = ++choice.current;
    setError('');
    if (!isMidiFileName(file.name)) {
      setChosen(null);
      setError('请选择 .mid 或 .midi 文件');
      return;
    }
    setChosen({ phase: 'analysing', fileName: file.name });
    try {
      const bytes = Array.from(new Uint8Array(await file.arrayBuffer()));
      const analysis = await port.analyse(bytes);
      if (mine !== choice.current) return;
      setChosen({ phase: 'ready', fileName: file.name, bytes, analysis });
      setTitle(titleFromFileName(file.name));
    } catch (reason) {
      if (mine === choice.current)
        setChosen({ phase: 'failed', fileName: file.name, error: errorText(reason, 'MIDI 解析失败') });
    }
  };

  // Choosing the file took the cursor away; it comes back to the name filled in from the file,
  // selected, so typing replaces it and Enter adds the score.
  const ready = chosen?.phase === 'ready';
  useEffect(() => {
    if (!ready) return;
    titleField.current?.focus();
    titleField.current?.select();
  }, [ready, chosen]);

  const add = async () => {
    if (chosen?.phase !== 'ready' || saving) return;
    if (!title.trim()) {
      setError('请填写曲谱名称');
      return;
    }
    setSaving(true);
    setError('');
    try {
      await addLocalScore(port, {
        bytes: chosen.bytes,
        fileName: chosen.fileName,
        title,
        authorName: authorName ?? '',
      });
      onAdded();
      onClose();
    } catch (reason) {
      const text = errorText(reason, '添加本地曲谱失败');
      setError(text);
      notify('error', text);
    } finally {
      setSaving(false);
    }
  };

  return (
    <Modal open title="添加本地曲谱" onClose={() => !saving && onClose()} onSubmit={() => void add()}>
      <p className="mt-1 text-sm text-muted">选择 MIDI 文件，填写名称后即可在本地曲谱中使用。</p>
      <div className="mt-4 flex items-center gap-3">
        <input
          ref={input}
          type="file"
          accept=".mid,.midi,audio/midi,audio/x-midi"
          aria-label="选择文件"
          className="sr-only"
          onChange={(event) => {
            void choose(event.target.files?.[0]);
            event.target.value = '';
          }}
        />
        <Button onClick={() => input.current?.click()} disabled={saving}>
          <FileMusic size={15} aria-hidden />
          选择文件
        </Button>
        <span className="text-xs text-faint">支持 .mid / .midi</span>
      </div>
      {chosen && (
        <div className="mt-3 rounded-lg bg-sunken px-3 py-2 text-sm">
          <div className="truncate font-medium" title={chosen.fileName}>
            {chosen.fileName}
          </div>
          {chosen.phase === 'analysing' && <div className="text-muted">正在分析…</div>}
          {chosen.phase === 'ready' && (
            <div className="text-muted">
              {formatLength(chosen.analysis.duration_ms)} · BPM {Math.round(chosen.analysis.bpm)}
            </div>
          )}
          {chosen.phase === 'failed' && <div className="text-danger">{chosen.error}</div>}
        </div>
      )}
      <label className="mt-4 block text-sm">
        <span className="text-muted">曲谱名称</span>
        <input
          ref={titleField}
          type="text"
          value={title}
          placeholder="请输入曲谱名称"
          onChange={(event) => setTitle(event.target.value)}
          className={`${FIELD} mt-1 h-9 w-full`}
        />
      </label>
      <p className="mt-2 text-sm text-muted">作者：{authorName === null ? '未登录' : authorName || '当前登录账号'}</p>
      {error && (
        <p role="alert" className="mt-2 text-sm text-danger">
          {error}
        </p>
      )}
      <div className="mt-5 flex justify-end gap-2">
        <Button onClick={onClose} disabled={saving}>
          取消
        </Button>
        <Button type="submit" tone="primary" disabled={chosen?.phase !== 'ready' || saving}>
          {saving ? '添加中…' : '添加'}
        </Button>
      </div>
    </Modal>
  );
}

/** "添加" and its dialog. */
export function AddLocalScoreButton({ authorName, onAdded, port = programLocalScores }: AddLocalScoreProps) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <Button tone="primary" className="px-3" onClick={() => setOpen(true)}>
        <Plus size={15} aria-hidden />
        添加
      </Button>
      {open && (
        <AddLocalScoreDialog authorName={authorName} onClose={() => setOpen(false)} onAdded={onAdded} port={port} />
      )}
    </>
  );
}
