// "发现新版本" and "当前版本不可用": the modal layer over the main window that offers the update,
// downloads it with a progress bar in its button and hands over to upgrader.
import { useEffect } from 'react';

import { Button } from '../components/Button';
import { Modal } from '../components/Modal';
import { notify } from '../lib/notices';
import { windowCall } from '../lib/windowCalls';
import { settings } from '../site/config';
import { useUpdate } from './UpdateContext';

export function UpdatePrompt() {
  const { checker, state } = useUpdate();
  const { prompt, downloading, progress, snoozeTicked, error } = state;

  useEffect(() => {
    if (error) notify('error', error);
  }, [error]);

  if (!prompt) return null;
  const blocked = prompt.kind === 'blocked';
  const latest = prompt.latest;
  const title = blocked ? '当前版本不可用' : '发现新版本';
  const text = blocked
    ? `本机版本 ${settings.appVersion} 已停用，请更新后再使用。`
    : `本机版本 ${settings.appVersion}，可更新到 ${latest?.version ?? ''}。点击重启后立即体验新版本。`;
  // Escape neither closes a blocking prompt nor one that is downloading.
  const close = () => {
    if (!blocked && !downloading) checker.later();
  };
  const shown = Math.min(1, Math.max(0, progress));

  return (
    <Modal open title={title} onClose={close} width="w-[26rem]">
      <p className="mt-3 text-sm leading-relaxed text-muted">{text}</p>
      {latest && (
        <div className="mt-4 max-h-52 overflow-y-auto rounded-xl border border-line bg-sunken px-4 py-3 text-sm">
          <div className="font-medium">最新版本 {latest.version}</div>
          {latest.changelog && <p className="mt-2 whitespace-pre-wrap text-muted">{latest.changelog}</p>}
        </div>
      )}
      {prompt.kind === 'update' && prompt.offerSnooze && (
        <label className="mt-4 flex items-center gap-2 text-sm text-muted">
          <input
            type="checkbox"
            checked={snoozeTicked}
            disabled={downloading}
            onChange={(event) => checker.setSnoozeTicked(event.target.checked)}
          />
          近七天不再提示
        </label>
      )}
      <div className="mt-5 flex justify-end gap-2">
        {blocked ? (
          <Button disabled={downloading} onClick={() => void windowCall('close')}>
            退出
          </Button>
        ) : (
          <Button disabled={downloading} onClick={() => checker.later()}>
            稍后再说
          </Button>
        )}
        {latest?.downloadUrl && (
          <Button
            tone="primary"
            className="relative w-28 overflow-hidden"
            disabled={downloading}
            aria-label="立即重启"
            onClick={() => void checker.accept()}
          >
            {downloading ? (
              <span
                role="progressbar"
                aria-valuenow={Math.round(shown * 100)}
                className="absolute inset-1.5 rounded bg-accent-ink/25"
              >
                <span className="block h-full rounded bg-accent-ink" style={{ width: `${shown * 100}%` }} />
              </span>
            ) : (
              '立即重启'
            )}
          </Button>
        )}
      </div>
    </Modal>
  );
}
