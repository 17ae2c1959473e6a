// @vitest-environment jsdom
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';

import type { Song } from '../../core/song';
import type { LocalScoreRecord } from '../../lib/localIndex';
import { allowModalDialogs, mountForTest } from '../../lib/mount.test-support';
import { noticeStore } from '../../lib/notices';
import { LocalScoreActions } from './LocalScoreActions';
import type { LocalScoresPort } from './programPort';

const record = (localId: string) => ({ localId, title: localId }) as LocalScoreRecord;
const song = { songId: 'local:a', title: 'A' } as Song;

let view: ReturnType<typeof mountForTest>;
let records: LocalScoreRecord[];
let steps: string[];
let removeFails: boolean;
let indexWrites: boolean;

const port: LocalScoresPort = {
  analyse: async () => ({ duration_ms: 0, bpm: 120 }),
  save: async () => ({ duration_ms: 0, bpm: 120 }),
  remove: async (localId) => {
    steps.push(`remove ${localId}`);
    if (removeFails) throw new Error('文件删除失败');
  },
  updateIndex: (change) => {
    if (!indexWrites) return false;
    records = change(records);
    return true;
  },
  newId: () => 'new',
  nowIso: () => '',
  openEditor: async (songId) => void steps.push(`edit ${songId}`),
};

beforeEach(async () => {
  allowModalDialogs();
  records = [record('a'), record('b')];
  steps = [];
  removeFails = false;
  indexWrites = true;
  noticeStore.set([]);
  view = mountForTest();
  await view.render(<LocalScoreActions song={song} port={port} onDeleting={() => steps.push('deleting')} onDeleted={() => steps.push('deleted')} />);
});

afterEach(() => view.unmount());

const press = (text: string, within = 'body') =>
  act(async () => [...document.querySelectorAll<HTMLButtonElement>(`${within} button`)].find((button) => button.textContent?.trim() === text || button.title === text)!.click());

describe('the local score actions', () => {
  it('open the editor for the score', async () => {
    await press('编辑');
    expect(steps).toEqual(['edit local:a']);
  });

  it('close the panel first, then delete the file and the record once confirmed', async () => {
    await press('删除');
    expect(steps).toEqual([]);
    await press('删除', 'dialog');
    expect(steps).toEqual(['deleting', 'remove a', 'deleted']);
    expect(records.map((entry) => entry.localId)).toEqual(['b']);
    expect(document.querySelector('dialog')).toBeNull();
  });

  it.each([
    ['the file cannot be deleted', () => (removeFails = true), '文件删除失败'],
    ['the index cannot be written', () => (indexWrites = false), '删除失败'],
  ])('keep the confirmation open and say so when %s', async (_case, breakIt, text) => {
    breakIt();
    await press('删除');
    await press('删除', 'dialog');
    expect(steps).not.toContain('deleted');
    expect(noticeStore.get().map((notice) => notice.text)).toEqual([text]);
    expect(document.querySelector('dialog')).not.toBeNull();
  });
});
