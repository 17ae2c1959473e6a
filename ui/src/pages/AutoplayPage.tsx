import { LoaderCircle, PenLine } from 'lucide-react';

import { Button } from '../components/Button';
import { PageHeading } from '../components/Card';
import { useAccount } from '../features/account/AccountContext';
import { loginWithAlert } from '../features/account/login';
import { Library } from '../features/library/Library';
import { openScoreEditor } from '../features/localScores/scoreEditor';
import { notify } from '../features/notices/notices';
import { KeyGuideButton, PlayerSettingsButton } from '../features/player';

function LoginGate() {
  const account = useAccount();
  const loggingIn = account.state.status === 'loggingIn';
  return (
    <div className="max-w-3xl">
      <PageHeading title="口琴曲谱" />
      <div className="flex h-64 flex-col items-center justify-center gap-4 rounded-2xl border border-line bg-raised">
        <span className="text-sm text-muted">需要登录后才能使用口琴曲谱功能</span>
        <Button tone="primary" onClick={() => loginWithAlert(account)}>
          {loggingIn && <LoaderCircle size={15} className="animate-spin" aria-hidden />}
          {loggingIn ? '正在登录… 点击重试' : '去登录'}
        </Button>
      </div>
    </div>
  );
}

export default function AutoplayPage() {
  const account = useAccount();
  if (account.state.status !== 'signedIn') return <LoginGate />;
  return (
    <div className="max-w-6xl">
      <header className="mb-5 flex items-center gap-2">
        <h1 className="flex-1 text-xl font-semibold tracking-tight text-ink">口琴曲谱</h1>
        <Button onClick={() => openScoreEditor().catch((error: Error) => notify('error', error.message))}>
          <PenLine size={15} aria-hidden />
          制作曲谱
        </Button>
        <KeyGuideButton />
        <PlayerSettingsButton />
      </header>
      <Library />
    </div>
  );
}
