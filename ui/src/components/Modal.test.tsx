// @vitest-environment jsdom
import { act, type ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';

import { allowModalDialogs, mountForTest } from '../lib/mount.test-support';
import { Modal } from './Modal';

let view: ReturnType<typeof mountForTest>;

beforeEach(() => {
  allowModalDialogs();
  view = mountForTest();
});

afterEach(() => view.unmount());

const focused = () => {
  const active = document.activeElement;
  return active?.getAttribute('data-name') ?? active?.tagName.toLowerCase();
};

describe('a dialog opening', () => {
  it.each<[string, string, ReactNode]>([
    ['a title field', 'title', <input data-name="title" />],
    [
      'a file chooser before the name field',
      'name',
      <>
        <input type="file" />
        <input data-name="name" />
      </>,
    ],
    [
      'a checkbox before a text area',
      'remark',
      <>
        <input type="checkbox" />
        <textarea data-name="remark" />
      </>,
    ],
    [
      'two fields',
      'first',
      <>
        <input data-name="first" />
        <input data-name="second" />
      </>,
    ],
    ['a read-only link box', 'dialog', <input readOnly data-name="link" />],
    ['only buttons', 'dialog', <button type="button">好</button>],
  ])('with %s focuses %s', async (_what, expected, content) => {
    await view.render(
      <Modal open title="t" onClose={() => undefined}>
        {content}
      </Modal>,
    );
    expect(focused()).toBe(expected);
  });

  it('puts the cursor in its field again when it opens a second time', async () => {
    const dialog = (open: boolean) => (
      <Modal open={open} title="t" onClose={() => undefined}>
        <input data-name="title" />
      </Modal>
    );
    await view.render(dialog(true));
    await view.render(dialog(false));
    (document.activeElement as HTMLElement | null)?.blur();
    await view.render(dialog(true));
    expect(focused()).toBe('title');
  });

  it('with onSubmit hands a press of its submit button to onSubmit once', async () => {
    const submitted: string[] = [];
    await view.render(
      <Modal open title="t" onClose={() => undefined} onSubmit={() => submitted.push('sent')}>
        <input data-name="title" />
        <button type="submit">保存</button>
      </Modal>,
    );
    const button = view.container.querySelector('button[type=submit]') as HTMLButtonElement;
    await act(async () => button.click());
    expect(submitted).toEqual(['sent']);
  });
});
