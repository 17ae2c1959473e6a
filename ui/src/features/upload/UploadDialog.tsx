// "上传曲谱": sends one local score, always with its melody extracted, to the site for review.
import { X } from 'lucide-react';
import { useEffect, useRef, useState, type KeyboardEvent } from 'react';

import type { Bytes } from '../../bridge';
import { Button } from '../../components/Button';
import { FIELD } from '../../components/field';
import { Modal } from '../../components/Modal';
import { Switch } from '../../components/Switch';
import { errorText } from '../../lib/errorText';
import { siteErrorText } from '../../site/errors';
import type { UploadFile } from '../../site/site';
import { formatLength } from '../../lib/duration';
import type { LocalScoreRecord } from '../../lib/localIndex';
import { notify } from '../../lib/notices';
import { noteName } from '../../core/pitch';
import {
  addTags,
  checkCover,
  COVER_ACCEPT,
  DESCRIPTION_LIMIT,
  MAX_MIDI_BYTES,
  MAX_TAGS,
  TAG_LIMIT,
  TITLE_LIMIT,
  uploadAccepted,
  uploadFields,
} from './uploadRules';
import { siteUploadPort, type UploadPort } from './uploadPort';

type Read = { kind: 'reading' } | { kind: 'ready'; bytes: Bytes } | { kind: 'failed'; message: string };

export interface UploadDialogProps {
  open: boolean;
  onClose: () => void;
  record: LocalScoreRecord;
  /** The saved bass filter (a MIDI note) or null. */
  bassFilterBelow: number | null;
  port?: UploadPort;
  /** The song's track choice; null: the score's default. */
  tracks?: number[] | null;
}

export function UploadDialog({
  open,
  onClose,
  record,
  bassFilterBelow,
  tracks = null,
  port = siteUploadPort,
}: UploadDialogProps) {
  const [read, setRead] = useState<Read>({ kind: 'reading' });
  const [title, setTitle] = useState(record.title);
  const [description, setDescription] = useState('');
  const [tags, setTags] = useState<string[]>([]);
  const [tagText, setTagText] = useState('');
  const [cover, setCover] = useState<{ file: File; mime: string } | null>(null);
  const [sending, setSending] = useState(false);
  // One upload at a time, even for two presses within one frame.
  const running = useRef(false);
  const coverInput = useRef<HTMLInputElement>(null);
  const fileName = record.fileName || `${record.title}.mid`;

  // Every opening starts from the score's own bytes and empty fields.
  useEffect(() => {
    if (!open) return;
    let live = true;
    setRead({ kind: 'reading' });
    setTitle(record.title);
    setDescription('');
    setTags([]);
    setTagText('');
    setCover(null);
    port.readMidi(record.localId).then(
      (bytes) =>
        live &&
        setRead(
          bytes.length > MAX_MIDI_BYTES ? { kind: 'failed', message: 'MIDI 不能超过 2MB' } : { kind: 'ready', bytes },
        ),
      () => live && setRead({ kind: 'failed', message: '读取本地曲谱失败' }),
    );
    return () => {
      live = false;
    };
  }, [open, record, port]);

  const commitTag = (): string[] => {
    if (!tagText.trim()) return tags;
    const result = addTags(tags, tagText);
    if (result.error) notify('warning', result.error);
    setTags(result.tags);
    setTagText('');
    return result.tags;
  };

  const onTagKey = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      commitTag();
    } else if (event.key === 'Backspace' && tagText === '' && tags.length) {
      setTags(tags.slice(0, -1));
    }
  };

  const chooseCover = (file: File | undefined) => {
    if (coverInput.current) coverInput.current.value = '';
    if (!file) return;
    const checked = checkCover(file);
    if ('error' in checked) return notify('error', checked.error);
    setCover({ file, mime: checked.mime });
  };

  const upload = async () => {
    if (running.current || read.kind !== 'ready') return;
    if (!title.trim()) return notify('error', '请填写曲谱名称');
    const sentTags = tags.length < MAX_TAGS ? commitTag() : tags;
    running.current = true;
    setSending(true);
    try {
      const midi = await port.exportMidi(record.localId, { melodyExtract: true, bassFilterBelow, tracks });
      if (midi.length > MAX_MIDI_BYTES) throw new Error('MIDI 不能超过 2MB');
      const files: UploadFile[] = [{ field: 'file', filename: fileName, mime: 'audio/midi', data: midi }];
      if (cover)
        files.push({
          field: 'cover',
          filename: cover.file.name,
          mime: cover.mime,
          data: new Uint8Array(await cover.file.arrayBuffer()),
        });
      const answer = await port.send('/api/harmonica/upload', uploadFields(title, description, sentTags), files);
      if (!uploadAccepted(answer.status, answer.json)) throw new Error(siteErrorText(answer.json, '曲谱上传失败'));
      notify('success', '上传成功');
      onClose();
    } catch (error) {
      notify('error', errorText(error, '上传失败'));
    } finally {
      running.current = false;
      setSending(false);
    }
  };

  return (
    <Modal open={open} title="上传曲谱" onClose={onClose} onSubmit={() => void upload()} width="w-[32rem]">
      <p className="mt-1 text-sm text-muted">将这首本地曲谱提交审核，通过后会出现在曲谱列表。封面选填。</p>
      <div className="mt-4 rounded-lg bg-sunken px-3 py-2 text-sm" data-testid="upload-file-line">
        {read.kind === 'reading' && '正在读取…'}
        {read.kind === 'failed' && <span className="text-danger">{read.message}</span>}
        {read.kind === 'ready' && `${fileName} · ${formatLength(record.durationMs)} · BPM ${Math.round(record.bpm)}`}
      </div>
      <div className="mt-3 flex items-start gap-3">
        <Switch on disabled label="旋律抽取" onChange={() => undefined} />
        <div className="text-sm">
          <div className="font-medium">旋律抽取</div>
          <div className="text-xs text-muted">
            上传必须抽取主旋律，此项无法关闭。若已设置低音过滤，会一并写入上传文件
            {bassFilterBelow !== null && `（当前：${noteName(bassFilterBelow)} 以下）`}
          </div>
        </div>
      </div>
      <label className="mt-4 block text-sm">
        曲谱名称
        <input
          value={title}
          maxLength={TITLE_LIMIT}
          placeholder="必填"
          onChange={(e) => setTitle(e.target.value)}
          className={`${FIELD} mt-1 h-9 w-full`}
        />
      </label>
      <label className="mt-3 block text-sm">
        简介
        <textarea
          value={description}
          maxLength={DESCRIPTION_LIMIT}
          rows={3}
          placeholder="选填"
          onChange={(e) => setDescription(e.target.value)}
          className={`${FIELD} mt-1 w-full resize-none py-2`}
        />
      </label>
      <div className="mt-3 text-sm">
        标签
        <div className="mt-1 flex min-h-9 flex-wrap items-center gap-1.5 rounded-lg border border-line bg-surface px-2 py-1.5 focus-within:border-accent">
          {tags.map((tag) => (
            <span
              key={tag}
              className="flex items-center gap-1 rounded-md bg-accent-soft px-2 py-0.5 text-xs text-accent"
            >
              {tag}
              <button
                type="button"
                aria-label={`删除标签 ${tag}`}
                onClick={() => setTags(tags.filter((t) => t !== tag))}
              >
                <X size={12} aria-hidden />
              </button>
            </span>
          ))}
          {tags.length < MAX_TAGS && (
            <input
              value={tagText}
              maxLength={TAG_LIMIT}
              aria-label="标签"
              placeholder={tags.length ? '' : '输入后回车添加'}
              onChange={(e) => setTagText(e.target.value)}
              onKeyDown={onTagKey}
              onBlur={commitTag}
              className="h-6 min-w-24 flex-1 bg-transparent text-sm outline-none"
            />
          )}
        </div>
      </div>
      <div className="mt-3 text-sm">
        封面
        <div className="mt-1 flex items-center gap-2">
          <Button className="h-8" onClick={() => coverInput.current?.click()}>
            选择封面
          </Button>
          {cover ? (
            <>
              <span className="truncate text-xs">{cover.file.name}</span>
              <Button tone="quiet" className="h-8 px-2" onClick={() => setCover(null)}>
                清除
              </Button>
            </>
          ) : (
            <span className="text-xs text-muted">JPEG / PNG / WebP，最大 5MB</span>
          )}
          <input
            ref={coverInput}
            type="file"
            accept={COVER_ACCEPT}
            hidden
            aria-label="封面文件"
            onChange={(e) => chooseCover(e.target.files?.[0])}
          />
        </div>
      </div>
      <div className="mt-5 flex justify-end gap-2">
        <Button onClick={onClose}>取消</Button>
        <Button type="submit" tone="primary" disabled={sending || read.kind !== 'ready'}>
          {sending ? '上传中…' : '上传'}
        </Button>
      </div>
    </Modal>
  );
}
