// What an online view of the library shows without an account: why, and the way to sign in.
import { LoaderCircle } from 'lucide-react';

import { Button } from '../../components/Button';
import { useAccount } from '../account/AccountContext';
import { loginWithAlert } from '../account/login';

export function LoginPrompt({ text, action }: { text: string; action: string }) {
  const account = useAccount();
  const loggingIn = account.state.status === 'loggingIn';
  return (
    <div className="flex h-64 flex-col items-center justify-center gap-4 rounded-2xl border border-line bg-raised">
      <span className="text-sm text-muted">{text}</span>
      <Button tone="primary" onClick={() => loginWithAlert(account)}>
        {loggingIn && <LoaderCircle size={15} className="animate-spin" aria-hidden />}
        {loggingIn ? '正在登录… 点击重试' : action}
      </Button>
    </div>
  );
}
