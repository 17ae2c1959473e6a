// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { clearLocalNotes, notesKey, scoreNotes } from './notesCache';

vi.mock('../site/siteToken', () => ({ getSiteToken: async () => 'tok' }));

const NOTE = { t: 0, dur: 1, pitch: 60, velocity: 90 };

function fakeBridge(hasMidi: boolean) {
  const invoke = vi.fn(async (cmd: string): Promise<unknown> => {
    if (cmd === 'harmonica_has_cached_midi') return hasMidi;
    return { notes: [NOTE] };
  });
  window.__korrin = { invoke, emit: vi.fn(), window: vi.fn(), listen: vi.fn(() => () => undefined) };
  return invoke;
}

const fetches = (invoke: ReturnType<typeof fakeBridge>) =>
  invoke.mock.calls.filter(([cmd]) => cmd !== 'harmonica_has_cached_midi');

describe('score notes cache', () => {
  beforeEach(() => clearLocalNotes());

  it('keys by song, melody flag, the bass value sent and the track choice', () => {
    expect(notesKey({ songId: 's1', melodyExtract: true, bassFilterBelow: 55, tracks: null })).toBe(
      's1:me=1:bf=55:tr=-',
    );
    expect(notesKey({ songId: 's1', melodyExtract: true, bassFilterBelow: 55, tracks: [0, 3] })).toBe(
      's1:me=1:bf=55:tr=0,3',
    );
  });

  it('fetches a local score once, shares a request in flight, and refetches after a local change', async () => {
    const invoke = fakeBridge(true);
    const query = { songId: 'local:abc', melodyExtract: false, bassFilterBelow: 0, tracks: null };
    const [a, b] = await Promise.all([scoreNotes(query), scoreNotes(query)]);
    expect(a).toEqual([NOTE]);
    expect(b).toBe(a);
    await scoreNotes(query);
    expect(fetches(invoke)).toEqual([
      ['harmonica_score_notes_local', { localId: 'abc', melodyExtract: false, bassFilterBelow: 0, tracks: null }],
    ]);
    clearLocalNotes();
    await scoreNotes(query);
    expect(fetches(invoke)).toHaveLength(2);
  });

  it('refetches when the program no longer holds the score', async () => {
    const invoke = fakeBridge(true);
    const query = { songId: 'online-1', melodyExtract: false, bassFilterBelow: 0, tracks: null };
    await scoreNotes(query);
    expect(fetches(invoke)[0][0]).toBe('harmonica_score_notes_cached');
    invoke.mockImplementation(async (cmd: string) => (cmd === 'harmonica_has_cached_midi' ? false : {}));
    await expect(scoreNotes(query)).resolves.toEqual([]);
    expect(fetches(invoke)[1]).toEqual([
      'harmonica_score_notes',
      { songId: 'online-1', melodyExtract: false, bassFilterBelow: 0, tracks: null, authorization: 'Bearer tok' },
    ]);
  });

  it('refuses an empty local id', async () => {
    fakeBridge(true);
    await expect(
      scoreNotes({ songId: 'local:', melodyExtract: false, bassFilterBelow: 0, tracks: null }),
    ).rejects.toThrow('本地曲谱 ID 无效');
  });
});
