// @vitest-environment jsdom
import { act } from 'react';
import { afterEach, describe, expect, it } from 'vitest';

import type { Song } from '../../core/song';
import type { LocalScoreRecord } from '../../lib/localIndex';
import { allowModalDialogs, mountForTest } from '../../lib/mount.test-support';
import { noticeStore } from '../../lib/notices';
import { fakeLocalScores } from './fakeLocalScores.test-support';
import { LocalScoreActions } from './LocalScoreActions';

const song = { songId: 'local:a', title: 'A' } as Song;
const index = [{ localId: 'a' }, { localId: 'b' }] as LocalScoreRecord[];

let view: ReturnType<typeof mountForTest>;

async function mount(breaks: { removeFails?: boolean; indexWrites?: boolean } = {}) {
  allowModalDialogs();
  noticeStore.set([]);
  const fake = fakeLocalScores({ index, ...breaks });
  view = mountForTest();
  await view.render(
    <LocalScoreActions
      song={song}
      port={fake.port}
      onDeleting={() => fake.calls.push('deleting')}
      onDeleted={() => fake.calls.push('deleted')}
    />,
  );
  return fake;
}

afterEach(() => view.unmount());

const press = (text: string, within = 'body') =>
  act(async () =>
    [...document.querySelectorAll<HTMLButtonElement>(`${within} button`)]
      .find((button) => button.textContent?.trim() === text || button.title === text)!
      .click(),
  );

describe('the local score actions', () => {
  it('open the editor for the score', async () => {
    const fake = await mount();
    await press('编辑');
    expect(fake.calls).toEqual(['edit local:a']);
  });

  it('close the panel first, then delete the file and the record once confirmed', async () => {
    const fake = await mount();
    await press('删除');
    expect(fake.calls).toEqual([]);
    await press('删除', 'dialog');
    expect(fake.calls).toEqual(['deleting', 'remove a', 'deleted']);
    expect(fake.index().map((record) => record.localId)).toEqual(['b']);
    expect(document.querySelector('dialog')).toBeNull();
  });

  it.each([
    ['the file cannot be deleted', { removeFails: true }, '文件删除失败'],
    ['the index cannot be written', { indexWrites: false }, '删除失败'],
  ])('keep the confirmation open and say so when %s', async (_case, breaks, text) => {
    const fake = await mount(breaks);
    await press('删除');
    await press('删除', 'dialog');
    expect(fake.calls).not.toContain('deleted');
    expect(noticeStore.get().map((notice) => notice.text)).toEqual([text]);
    expect(document.querySelector('dialog')).not.toBeNull();
  });
});
