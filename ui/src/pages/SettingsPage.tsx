import { LoaderCircle, Monitor, Moon, Send, Sun, UserRound } from 'lucide-react';
import { useState } from 'react';

import { Button } from '../components/Button';
import { Card, PageHeading } from '../components/Card';
import { useAccount } from '../account/AccountContext';
import { Identity } from '../account/Avatar';
import { loginWithAlert } from '../account/login';
import { notify } from '../lib/notices';
import { useTheme } from '../features/theme/ThemeContext';
import type { Theme } from '../features/theme/theme';
import { sendReport } from '../report/device';
import { settings } from '../site/config';
import { openWebAddress } from '../system';
import { useUpdate } from '../update/UpdateContext';

// The sign-in form shows the same code, so the player can tell the login in the browser is theirs.
function loginHint(code: string | undefined): string {
  return code ? `请在浏览器中核对登录码 ${code} 后授权，点击可重新登录` : '请在浏览器中完成授权，点击可重新登录';
}

function AccountCard() {
  const account = useAccount();
  const { status, user } = account.state;
  if (status === 'signedIn' && user) {
    const openProfile = () =>
      openWebAddress(`${settings.siteBase}/auth/settings/profile`).catch((error: Error) =>
        notify('error', error.message || '无法打开浏览器'),
      );
    return (
      <Card className="flex items-center gap-4">
        <Identity user={user} large />
        <Button onClick={openProfile}>个人资料</Button>
      </Card>
    );
  }
  const loggingIn = status === 'loggingIn';
  return (
    <button
      type="button"
      onClick={() => loginWithAlert(account)}
      className="flex w-full items-center gap-4 rounded-2xl border border-line bg-raised p-5 text-left transition-colors hover:border-accent"
    >
      <span className="grid size-[52px] shrink-0 place-items-center rounded-full border border-dashed border-line bg-sunken">
        {loggingIn ? (
          <LoaderCircle size={22} className="animate-spin text-accent" aria-hidden />
        ) : (
          <UserRound size={24} className="text-faint" aria-hidden />
        )}
      </span>
      <span>
        <span className="block text-base font-semibold">{loggingIn ? '正在登录…' : '未登录'}</span>
        <span className="mt-0.5 block text-sm text-muted">
          {loggingIn ? loginHint(account.state.loginCode) : '点击使用Korrin账号登录'}
        </span>
      </span>
    </button>
  );
}

const THEMES: Array<{ theme: Theme; label: string; icon: typeof Sun }> = [
  { theme: 'light', label: '亮色', icon: Sun },
  { theme: 'dark', label: '暗色', icon: Moon },
  { theme: 'system', label: '自动', icon: Monitor },
];

function AppearanceCard() {
  const { theme, pick } = useTheme();
  return (
    <Card title="外观" line="选择亮色、暗色，或跟随系统">
      <div className="mt-4 grid grid-cols-3 gap-2" role="radiogroup" aria-label="外观">
        {THEMES.map(({ theme: value, label, icon: Icon }) => {
          const current = value === theme;
          return (
            <button
              key={value}
              type="button"
              role="radio"
              aria-checked={current}
              onClick={() => pick(value)}
              className={`flex h-10 items-center justify-center gap-2 rounded-lg border text-sm transition-colors ${
                current
                  ? 'border-accent bg-accent-soft font-medium text-accent'
                  : 'border-line text-muted hover:bg-sunken hover:text-ink'
              }`}
            >
              <Icon size={16} aria-hidden />
              {label}
            </button>
          );
        })}
      </div>
    </Card>
  );
}

function ReportCard() {
  const account = useAccount();
  const [sending, setSending] = useState(false);
  const { status } = account.state;
  const label = sending
    ? '上报中…'
    : status === 'signedIn'
      ? '上报日志'
      : status === 'loggingIn'
        ? '正在登录…'
        : '登录后上报';

  const press = async () => {
    if (sending) return;
    if (status !== 'signedIn') {
      account.login().catch((error: Error) => notify('error', error.message || '登录失败'));
      return;
    }
    setSending(true);
    try {
      notify('success', await sendReport());
    } catch (error) {
      notify('error', (error instanceof Error && error.message) || '上报失败');
    } finally {
      setSending(false);
    }
  };

  return (
    <Card className="flex items-center justify-between gap-4">
      <div>
        <h2 className="text-[15px] font-semibold">日志上报</h2>
        <p className="mt-1 text-sm text-muted">界面出问题时，点这里发给我们</p>
      </div>
      <Button tone="primary" disabled={sending || status === 'loggingIn'} onClick={press}>
        {sending ? <LoaderCircle size={15} className="animate-spin" aria-hidden /> : <Send size={15} aria-hidden />}
        {label}
      </Button>
    </Card>
  );
}

// "检查更新" ignores the snooze; what it finds shows as the prompt or as a notice.
function VersionCard() {
  const { checker, state } = useUpdate();
  const check = async () => {
    const outcome = await checker.checkFromSettings();
    if (outcome) notify(outcome === '检查更新失败' ? 'error' : 'success', outcome);
  };
  return (
    <Card className="flex items-center justify-between gap-4">
      <div>
        <h2 className="text-[15px] font-semibold">版本</h2>
        <p className="mt-1 text-sm text-muted">{settings.appVersion}</p>
      </div>
      <Button disabled={state.settingsChecking} onClick={() => void check()}>
        {state.settingsChecking ? '检查中…' : '检查更新'}
      </Button>
    </Card>
  );
}

export default function SettingsPage() {
  return (
    <div className="max-w-2xl space-y-4">
      <PageHeading title="设置" />
      <AccountCard />
      <AppearanceCard />
      <ReportCard />
      <VersionCard />
    </div>
  );
}
