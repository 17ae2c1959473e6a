// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';

import { allowModalDialogs } from '../lib/mount.test-support';
import type { CheckerDeps } from './checker';
import type { VersionAnswers } from './desk-version';
import { UpdateProvider } from './UpdateContext';
import { UpdatePrompt } from './UpdatePrompt';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

beforeAll(() => {
  allowModalDialogs();
});

let root: Root | null = null;
afterEach(() => {
  act(() => root?.unmount());
  root = null;
  document.body.replaceChildren();
});

function deps(answers: VersionAnswers, invoke: CheckerDeps['invoke'], progress: ((p: unknown) => void)[]): CheckerDeps {
  return {
    runningVersion: '0.3.5',
    fetchAnswers: () => Promise.resolve(answers),
    store: { getItem: () => null, setItem: () => undefined },
    now: () => 0,
    setInterval: () => 1,
    clearInterval: () => undefined,
    invoke,
    listen: (_event, handler) => {
      progress.push(handler);
      return Promise.resolve(() => undefined);
    },
  };
}

async function show(answers: VersionAnswers, invoke: CheckerDeps['invoke'] = () => new Promise(() => undefined)) {
  const progress: ((p: unknown) => void)[] = [];
  const container = document.createElement('div');
  document.body.append(container);
  root = createRoot(container);
  await act(async () => {
    root!.render(
      <UpdateProvider deps={deps(answers, invoke, progress)}>
        <UpdatePrompt />
      </UpdateProvider>,
    );
  });
  return { dialog: document.querySelector('dialog[open]'), progress };
}

const buttons = () =>
  [...document.querySelectorAll('button')].map((b) => b.getAttribute('aria-label') ?? b.textContent);
const withUrl = { version: '0.4.0', downloadUrl: 'https://dl/setup.exe', changelog: '更快\n更稳' };

describe('the update prompt', () => {
  it.each([
    {
      name: 'a newer version',
      answers: { check: { allowed: true, latest: withUrl }, latest: withUrl },
      title: '发现新版本',
      text: '本机版本 0.3.5，可更新到 0.4.0。点击重启后立即体验新版本。',
      buttons: ['稍后再说', '立即重启'],
      tickBox: true,
    },
    {
      name: 'a blocked version',
      answers: { check: { allowed: false, latest: withUrl }, latest: withUrl },
      title: '当前版本不可用',
      text: '本机版本 0.3.5 已停用，请更新后再使用。',
      buttons: ['退出', '立即重启'],
      tickBox: false,
    },
    {
      name: 'a newer version without a download',
      answers: { check: { allowed: true, latest: null }, latest: { version: '0.4.0' } },
      title: '发现新版本',
      text: '本机版本 0.3.5，可更新到 0.4.0。点击重启后立即体验新版本。',
      buttons: ['稍后再说'],
      tickBox: true,
    },
  ])('shows $name with its texts and buttons', async (c) => {
    const { dialog } = await show(c.answers);
    expect(dialog?.querySelector('h2')?.textContent).toBe(c.title);
    expect(dialog?.textContent).toContain(c.text);
    expect(dialog?.textContent).toContain('最新版本 0.4.0');
    expect(buttons()).toEqual(c.buttons);
    expect(dialog?.textContent?.includes('近七天不再提示')).toBe(c.tickBox);
  });

  it('shows nothing when the running version is the latest', async () => {
    const { dialog } = await show({ check: { allowed: true, latest: null }, latest: { version: '0.3.5' } });
    expect(dialog).toBeNull();
  });

  it('fills the button with the download progress and keeps it disabled', async () => {
    const answers = { check: { allowed: true, latest: withUrl }, latest: withUrl };
    const { progress } = await show(answers);
    await act(async () => document.querySelector<HTMLButtonElement>('[aria-label="立即重启"]')!.click());
    await act(async () => progress[0]({ received: 5, total: 10, fraction: 0.5 }));
    const button = document.querySelector<HTMLButtonElement>('[aria-label="立即重启"]')!;
    expect(button.disabled).toBe(true);
    expect(button.querySelector('[role=progressbar]')?.getAttribute('aria-valuenow')).toBe('50');
  });
});
