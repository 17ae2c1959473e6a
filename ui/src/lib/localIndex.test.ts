// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from 'vitest';

import { LOCAL_INDEX_KEY, localSongs, parseLocalIndex, readLocalIndex, updateLocalIndex } from './localIndex';

const uuid = '0f8fad5b-d9cb-469f-a165-70867728950e';

describe('local score index', () => {
  it.each([
    ['missing', null, []],
    ['not JSON', '{', []],
    ['not an array', '{"localId":"a"}', []],
    [
      'bad ids skipped',
      JSON.stringify([
        { localId: 'a_b' },
        { localId: '../x' },
        { localId: 'x'.repeat(65) },
        { localId: uuid, title: 'T' },
      ]),
      [uuid],
    ],
  ])('reads %s', (_name, raw, ids) => {
    expect(parseLocalIndex(raw).map((record) => record.localId)).toEqual(ids);
  });

  beforeEach(() => localStorage.clear());

  it('changes the stored index in one step and lists newest first', () => {
    const record = (localId: string, createdAt: string) => ({
      localId,
      title: localId,
      authorName: '',
      durationMs: 1000,
      bpm: 120,
      fileName: 'a.mid',
      createdAt,
      updatedAt: createdAt,
    });
    expect(updateLocalIndex((records) => [record('old', '2026-01-01T00:00:00Z'), ...records])).toBe(true);
    expect(updateLocalIndex((records) => [...records, record('new', '2026-02-01T00:00:00Z')])).toBe(true);
    expect(readLocalIndex()).toHaveLength(2);
    expect(localSongs().map((song) => song.songId)).toEqual(['local:new', 'local:old']);
    expect(JSON.parse(localStorage.getItem(LOCAL_INDEX_KEY)!)).toHaveLength(2);
  });
});
