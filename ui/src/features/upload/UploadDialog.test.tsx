// @vitest-environment jsdom
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { allowModalDialogs, mountForTest } from '../../lib/mount.test-support';
import type { LocalScoreRecord } from '../../lib/localIndex';
import { noticeStore } from '../../lib/notices';
import { UploadDialog } from './UploadDialog';
import { MAX_MIDI_BYTES } from './uploadRules';
import type { UploadPort } from './uploadPort';

const RECORD: LocalScoreRecord = {
  localId: 'abc',
  title: '小星星',
  authorName: '',
  durationMs: 65_000,
  bpm: 119.6,
  fileName: 'star.mid',
  createdAt: '',
  updatedAt: '',
};

describe('upload dialog', () => {
  let container: HTMLDivElement;
  let view: ReturnType<typeof mountForTest>;
  let exported: number[];
  const exports: unknown[] = [];
  const sent: Array<Parameters<UploadPort['send']>> = [];
  const port: UploadPort = {
    readMidi: async () => [0x4d, 0x54, 0x68, 0x64],
    exportMidi: async (localId, options) => {
      exports.push({ localId, ...options });
      return exported;
    },
    send: async (...form) => {
      sent.push(form);
      return { status: 200, ok: true, text: '', json: { success: false, data: { uploadId: 'u1' } } };
    },
  };

  beforeEach(() => {
    allowModalDialogs();
    exports.length = 0;
    sent.length = 0;
    noticeStore.set([]);
    view = mountForTest();
    container = view.container;
  });

  afterEach(() => {
    view.unmount();
  });

  async function open(onClose = () => undefined) {
    await view.render(
      <UploadDialog open onClose={onClose} record={RECORD} bassFilterBelow={48} tracks={[0, 2]} port={port} />,
    );
  }
  const press = (text: string) =>
    act(async () => [...container.querySelectorAll('button')].find((b) => b.textContent?.trim() === text)!.click());

  it('shows the file line and refuses a processed MIDI above 2 MiB before sending anything', async () => {
    exported = new Array(MAX_MIDI_BYTES + 1).fill(0);
    await open();
    expect(container.querySelector('[data-testid=upload-file-line]')?.textContent).toBe('star.mid · 1:05 · BPM 120');
    expect(container.textContent).toContain('（当前：C3 以下）');
    await press('上传');
    expect(noticeStore.get().map((n) => n.text)).toEqual(['MIDI 不能超过 2MB']);
    expect(sent).toEqual([]);
  });

  it('sends the melody-extracted MIDI of the chosen tracks with the fields, tags and a cover typed by its name', async () => {
    exported = [1, 2, 3];
    const onClose = vi.fn();
    await open(onClose);
    const tagBox = container.querySelector<HTMLInputElement>('input[aria-label=标签]')!;
    const type = (value: string) =>
      act(async () => {
        Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(tagBox, value);
        tagBox.dispatchEvent(new Event('input', { bubbles: true }));
      });
    await type('儿歌,入门');
    await act(async () => tagBox.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true })));
    await type('儿歌');
    const cover = container.querySelector<HTMLInputElement>('input[type=file]')!;
    Object.defineProperty(cover, 'files', { value: [new File([new Uint8Array([9, 9])], 'photo.PNG', { type: '' })] });
    await act(async () => cover.dispatchEvent(new Event('change', { bubbles: true })));
    await press('上传');
    await vi.waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(exports).toEqual([{ localId: 'abc', melodyExtract: true, bassFilterBelow: 48, tracks: [0, 2] }]);
    expect(sent).toHaveLength(1);
    const [path, fields, files] = sent[0];
    expect(path).toBe('/api/harmonica/upload');
    expect(fields).toEqual([
      { name: 'title', value: '小星星' },
      { name: 'tags', value: '儿歌,入门' },
    ]);
    expect(files.map((file) => ({ ...file, data: Array.from(file.data) }))).toEqual([
      { field: 'file', filename: 'star.mid', mime: 'audio/midi', data: [1, 2, 3] },
      { field: 'cover', filename: 'photo.PNG', mime: 'image/png', data: [9, 9] },
    ]);
    expect(noticeStore.get().map((n) => n.text)).toEqual(['上传成功']);
  });
});
