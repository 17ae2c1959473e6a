// @vitest-environment jsdom
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';

import { allowModalDialogs, mountForTest } from '../../lib/mount.test-support';
import { AddLocalScoreButton } from './AddLocalScoreDialog';
import { fakeLocalScores } from './fakeLocalScores.test-support';

let view: ReturnType<typeof mountForTest>;

beforeEach(async () => {
  allowModalDialogs();
  view = mountForTest();
  await view.render(<AddLocalScoreButton authorName="" onAdded={() => undefined} port={fakeLocalScores().port} />);
});

afterEach(() => view.unmount());

describe('adding a local score', () => {
  it('opens in the name field and brings the cursor back to the name taken from the chosen file, selected', async () => {
    await act(async () => view.container.querySelector('button')!.click());
    const name = view.container.querySelector<HTMLInputElement>('dialog input[type=text]')!;
    expect(document.activeElement).toBe(name);

    // Choosing a file takes the focus away, as a press on "选择文件" does.
    name.blur();
    const chooser = view.container.querySelector<HTMLInputElement>('dialog input[type=file]')!;
    Object.defineProperty(chooser, 'files', {
      value: [new File([new Uint8Array([0x4d, 0x54, 0x68, 0x64])], 'Moon River.mid')],
    });
    await act(async () => void chooser.dispatchEvent(new Event('change', { bubbles: true })));

    expect(view.container.textContent).toContain('BPM 96');
    expect(document.activeElement).toBe(name);
    expect([name.value, name.selectionStart, name.selectionEnd]).toEqual(['Moon River', 0, 'Moon River'.length]);
  });
});
