import { describe, expect, it } from 'vitest';

import type { LocalScoreRecord } from '../../lib/localIndex';
import { isMidiFileName, titleFromFileName } from '../../core/scoreFiles';
import { fakeLocalScores } from './fakeLocalScores.test-support';
import { addLocalScore } from './localAdd';

const harness = (breaks: { indexWrites?: boolean; saveFails?: boolean } = {}) =>
  fakeLocalScores({ index: [{ localId: 'old', title: 'Old' } as LocalScoreRecord], ...breaks });

const score = { bytes: [0x4d], fileName: 'Song.MIDI', title: '  ', authorName: 'Me' };

describe('adding a local score', () => {
  it.each([
    ['a.mid', true, 'a'],
    ['B.MIDI', true, 'B'],
    [' x .Mid', true, 'x'],
    ['.mid', true, '.mid'],
    ['a.midx', false, 'a.midx'],
    ['song.mp3', false, 'song.mp3'],
  ])('%s', (name, accepted, title) => {
    expect(isMidiFileName(name)).toBe(accepted);
    expect(titleFromFileName(name)).toBe(title);
  });

  it('puts the record first with the analysis and the file-derived title', async () => {
    const run = harness();
    await addLocalScore(run.port, score);
    expect(run.index()[0]).toEqual({
      localId: 'new-id',
      title: 'Song',
      authorName: 'Me',
      durationMs: 61_000,
      bpm: 96,
      fileName: 'Song.MIDI',
      createdAt: '2026-03-31T12:00:00.000Z',
      updatedAt: '2026-03-31T12:00:00.000Z',
    });
    expect(run.index()).toHaveLength(2);
  });

  it('deletes the saved file again when the index cannot be written', async () => {
    const run = harness({ indexWrites: false });
    await expect(addLocalScore(run.port, score)).rejects.toThrow('添加本地曲谱失败');
    expect(run.calls).toEqual(['remove new-id']);
  });

  it('shows the save error and touches nothing', async () => {
    const run = harness({ saveFails: true });
    await expect(addLocalScore(run.port, score)).rejects.toThrow('MIDI 文件没有可识别的音符');
    expect(run.index()).toHaveLength(1);
    expect(run.calls).toEqual([]);
  });
});
