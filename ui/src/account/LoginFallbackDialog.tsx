import { useEffect, useState } from 'react';

import { Button } from '../components/Button';
import { Modal } from '../components/Modal';
import { copyText } from '../lib/clipboard';
import { openDefaultAppsSettings } from '../system';
import { notify } from '../lib/notices';
import { useAccount } from './AccountContext';
import { loginWithAlert } from './login';

const COPIED_MS = 1600;

// Shown when the system browser could not be opened; the login keeps polling meanwhile.
export function LoginFallbackDialog() {
  const account = useAccount();
  const url = account.state.fallbackUrl;
  const [copied, setCopied] = useState(false);
  useEffect(() => {
    if (!copied) return;
    const timer = setTimeout(() => setCopied(false), COPIED_MS);
    return () => clearTimeout(timer);
  }, [copied]);

  const openSettings = () =>
    openDefaultAppsSettings().catch((error: Error) => notify('error', error.message || '无法打开系统设置'));

  return (
    <Modal open={url !== null} title="无法打开浏览器" onClose={account.cancelLogin} width="w-[30rem]">
      <div className="mt-3 space-y-3 text-sm leading-relaxed text-muted">
        <p>登录需要在系统默认浏览器里完成授权。当前电脑没有可用的默认浏览器，可能还没安装，或还没设为默认。</p>
        <p>
          请先安装 Microsoft Edge、Chrome 或 Firefox，并在 Windows「设置 → 应用 → 默认应用」里设为默认浏览器，或
          <button type="button" onClick={openSettings} className="mx-0.5 text-accent underline underline-offset-2">
            点击这里直接打开设置
          </button>
          ，然后再试。
        </p>
        <p>也可以复制下面的登录链接，手动用浏览器打开。</p>
        <input
          readOnly
          value={url ?? ''}
          aria-label="登录链接"
          onFocus={(event) => event.currentTarget.select()}
          className="w-full rounded-lg border border-line bg-sunken px-3 py-2 font-mono text-xs text-ink outline-none"
        />
      </div>
      <div className="mt-5 flex justify-end gap-2">
        <Button
          onClick={() =>
            url &&
            copyText(url).then(
              () => setCopied(true),
              () => undefined,
            )
          }
        >
          {copied ? '已复制' : '复制链接'}
        </Button>
        <Button onClick={account.cancelLogin}>关闭</Button>
        <Button tone="primary" onClick={() => loginWithAlert(account)}>
          重试
        </Button>
      </div>
    </Modal>
  );
}
