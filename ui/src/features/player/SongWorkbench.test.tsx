// @vitest-environment jsdom
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { allowModalDialogs, mountForTest } from '../../lib/mount.test-support';
import type { Song } from '../../core/song';
import { SongWorkbench } from './SongWorkbench';

vi.mock('./scoreView/ScoreView', () => ({ ScoreView: () => null }));
vi.mock('../../audio/pageAudio', () => ({
  pageAudio: {
    context: () => ({}),
    output: () => ({}),
    resume: async () => undefined,
    load: async () => undefined,
    buffer: () => undefined,
    close: () => undefined,
  },
  tapPageAudio: () => undefined,
}));
vi.mock('../../site/site', () => ({
  siteRequest: async () => ({ ok: true, status: 200, json: { data: { accepted: false } } }),
}));

const NOTICE = '使用自动演奏前请了解风险';

function song(songId: string): Song {
  return {
    songId,
    title: songId,
    durationMs: 60_000,
    bpm: 120,
    createdAt: '',
    authorName: '',
    likeCount: 0,
    favoriteCount: 0,
    commentCount: 0,
    useCount: 0,
    liked: false,
    favorited: false,
  };
}

describe('the song panel', () => {
  let mount: ReturnType<typeof mountForTest>;
  const openDialogs = () =>
    [...mount.container.querySelectorAll('dialog')]
      .filter((dialog) => dialog.open)
      .map((dialog) => dialog.getAttribute('aria-label'));

  beforeEach(() => {
    allowModalDialogs();
    window.__korrin = {
      invoke: async (cmd: string) => (cmd === 'is_running_as_admin' ? true : null),
      emit: async () => null,
      window: async () => null,
      listen: () => () => undefined,
    };
    mount = mountForTest();
  });
  afterEach(() => {
    mount.unmount();
    delete window.__korrin;
  });

  it('answers the auto-play notice no when it closes, so the next panel does not show it', async () => {
    await mount.render(<SongWorkbench song={song('s1')} onUseCount={() => undefined} />);
    const start = [...mount.container.querySelectorAll('button')].find((button) => button.textContent === '开始演奏')!;
    await act(async () => start.click());
    await vi.waitFor(() => expect(openDialogs()).toContain(NOTICE));

    await mount.render(null);
    await mount.render(<SongWorkbench song={song('s2')} onUseCount={() => undefined} />);
    expect(openDialogs()).not.toContain(NOTICE);
    expect(
      [...mount.container.querySelectorAll('button')].find((button) => button.textContent === '开始演奏')?.disabled,
    ).toBe(false);
  });
});
