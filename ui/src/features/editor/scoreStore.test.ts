import { describe, expect, it, vi } from 'vitest';

import type { Bytes, EditorImport } from '../../bridge';
import { createNoteIdSource } from '../../core/note';
import { note, scoreOf } from '../../core/testNotes';
import { LOCAL_SONGS_CHANGED, type LocalScoreRecord } from '../../lib/localIndex';
import { INDEX_WRITE_FAILED, openLocalScore, saveScore, type ScoreStoreBridge } from './scoreStore';

const RECORD: LocalScoreRecord = {
  localId: 'old-1',
  title: '旧曲',
  authorName: '小明',
  durationMs: 1000,
  bpm: 90,
  fileName: '旧曲.mid',
  createdAt: '2026-01-01T00:00:00.000Z',
  updatedAt: '2026-02-01T08:30:00.000Z',
};

function fakeBridge(overrides: Partial<ScoreStoreBridge> = {}, index: LocalScoreRecord[] = []) {
  const files = new Map<string, Bytes>();
  const emitted: string[] = [];
  const bridge: ScoreStoreBridge = {
    readLocal: async (id) => files.get(id) ?? Promise.reject('读取本地 MIDI 失败: 没有这个文件'),
    importMidi: async (): Promise<EditorImport> => ({
      notes: [{ t: 0.5, dur: 0.25, pitch: 60, velocity: 90 }],
      bpm: 0,
      title: '文件里的名字',
    }),
    exportMidi: async () => [0x4d, 0x54, 0x68, 0x64],
    saveLocal: async (id, bytes) => {
      files.set(id, bytes);
      return { duration_ms: 2000, bpm: 120 };
    },
    deleteLocal: async (id) => void files.delete(id),
    readIndex: () => index,
    updateIndex: (change) => {
      index = change(index);
      return true;
    },
    emit: async (name) => void emitted.push(name),
    newLocalId: () => 'new-1',
    nowMs: () => Date.parse('2026-03-01T10:00:00.000Z'),
    ...overrides,
  };
  return { bridge, files, emitted, index: () => index };
}

const request = { score: scoreOf([note(1, 0, 1, 60)]), title: ' 新曲 ', authorName: '' };

describe('saving', () => {
  it('writes a new score, puts its record first and tells the other windows', async () => {
    const fake = fakeBridge({}, [RECORD]);
    const saved = await saveScore(fake.bridge, { ...request, boundId: null });
    expect(saved).toEqual({ localId: 'new-1', isFirstSave: true, savedAtMs: Date.parse('2026-03-01T10:00:00.000Z') });
    expect(fake.index().map((r) => [r.localId, r.title, r.fileName])).toEqual([
      ['new-1', '新曲', '新曲.mid'],
      ['old-1', '旧曲', '旧曲.mid'],
    ]);
    expect(fake.emitted).toEqual([LOCAL_SONGS_CHANGED]);
  });

  it('saves a bound score in place, keeping its creation time and author', async () => {
    const fake = fakeBridge({}, [RECORD]);
    const saved = await saveScore(fake.bridge, { ...request, boundId: 'old-1' });
    expect(saved.isFirstSave).toBe(false);
    expect(fake.index()).toEqual([
      {
        ...RECORD,
        title: '新曲',
        fileName: '新曲.mid',
        durationMs: 2000,
        bpm: 120,
        updatedAt: '2026-03-01T10:00:00.000Z',
      },
    ]);
  });

  it('reports a failed index write and removes the file a first save had just written', async () => {
    const fake = fakeBridge({ updateIndex: () => false });
    await expect(saveScore(fake.bridge, { ...request, boundId: null })).rejects.toBe(INDEX_WRITE_FAILED);
    expect(fake.files.size).toBe(0);
    expect(fake.emitted).toEqual([]);
  });

  it('keeps the stored file of a bound score when only the index write fails', async () => {
    const fake = fakeBridge({ updateIndex: () => false }, [RECORD]);
    await expect(saveScore(fake.bridge, { ...request, boundId: 'old-1' })).rejects.toBe(INDEX_WRITE_FAILED);
    expect(fake.files.has('old-1')).toBe(true);
  });

  it.each([
    ['the export', { exportMidi: () => Promise.reject('还没有可保存的音符') }, '还没有可保存的音符'],
    ['the file write, without a text', { saveLocal: () => Promise.reject('') }, '保存失败'],
  ])('shows the failure of %s and records nothing', async (_, overrides, text) => {
    const fake = fakeBridge(overrides as Partial<ScoreStoreBridge>);
    const updateIndex = vi.spyOn(fake.bridge, 'updateIndex');
    await expect(saveScore(fake.bridge, { ...request, boundId: null })).rejects.toBe(text);
    expect(updateIndex).not.toHaveBeenCalled();
  });
});

describe('opening a local score', () => {
  it.each<[string, LocalScoreRecord[], number, string, number | null]>([
    [
      'takes the record title, the record bpm when the file has none, and its update time',
      [RECORD],
      90,
      '旧曲',
      Date.parse(RECORD.updatedAt),
    ],
    ['falls back to the file title and 120 bpm without a record', [], 120, '文件里的名字', null],
  ])('%s', async (_, index, bpm, title, savedAtMs) => {
    const fake = fakeBridge({}, index);
    fake.files.set('old-1', [1]);
    const opened = await openLocalScore(fake.bridge, 'old-1', createNoteIdSource());
    expect(opened.score.bpm).toBe(bpm);
    expect(opened.score.title).toBe(title);
    expect(opened.savedAtMs).toBe(savedAtMs);
    expect(opened.score.notes.map((n) => [n.t, n.dur])).toEqual([[(0.5 * bpm) / 60, (0.25 * bpm) / 60]]);
  });

  it('fails with the read error, or its own text when there is none', async () => {
    await expect(openLocalScore(fakeBridge().bridge, 'missing', createNoteIdSource())).rejects.toBe(
      '读取本地 MIDI 失败: 没有这个文件',
    );
    const silent = fakeBridge({ readLocal: () => Promise.reject(undefined) });
    await expect(openLocalScore(silent.bridge, 'missing', createNoteIdSource())).rejects.toBe('读取本地曲谱失败');
  });
});
