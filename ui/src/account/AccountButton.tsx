import { LoaderCircle, LogIn, LogOut, UserRound } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';

import { useAccount } from './AccountContext';
import { Avatar, displayName, Identity } from './Avatar';
import { loginWithAlert } from './login';

// The account button at the foot of the navigation column, with its menu when signed in; the
// frame says where "个人中心" leads.
export function AccountButton({ onOpenProfile }: { onOpenProfile: () => void }) {
  const account = useAccount();
  const { status, user } = account.state;
  const [menuOpen, setMenuOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!menuOpen) return;
    const closeOutside = (event: MouseEvent) => {
      if (!box.current?.contains(event.target as Node)) setMenuOpen(false);
    };
    window.addEventListener('mousedown', closeOutside);
    return () => window.removeEventListener('mousedown', closeOutside);
  }, [menuOpen]);

  if (status === 'signedIn' && user) {
    return (
      <div ref={box} className="relative">
        <button
          type="button"
          aria-label="账号"
          aria-expanded={menuOpen}
          title={displayName(user.nickname)}
          onClick={() => setMenuOpen(!menuOpen)}
          className="grid size-11 place-items-center rounded-xl hover:bg-sunken"
        >
          <Avatar avatar={user.avatar} size={30} />
        </button>
        {menuOpen && (
          <div
            role="menu"
            className="absolute bottom-1 left-[3.25rem] z-40 w-52 rounded-xl border border-line bg-raised p-1.5 shadow-xl"
          >
            <div className="flex px-2.5 py-2">
              <Identity user={user} />
            </div>
            <div className="my-1 h-px bg-line" />
            <button
              type="button"
              role="menuitem"
              className="flex w-full items-center gap-2 rounded-lg px-2.5 py-2 text-left text-sm text-ink hover:bg-sunken"
              onClick={() => {
                setMenuOpen(false);
                onOpenProfile();
              }}
            >
              <UserRound size={15} className="text-muted" /> 个人中心
            </button>
            <button
              type="button"
              role="menuitem"
              className="flex w-full items-center gap-2 rounded-lg px-2.5 py-2 text-left text-sm text-danger hover:bg-sunken"
              onClick={() => {
                setMenuOpen(false);
                void account.logout();
              }}
            >
              <LogOut size={15} /> 退出登录
            </button>
          </div>
        )}
      </div>
    );
  }

  const loggingIn = status === 'loggingIn';
  const code = loggingIn ? account.state.loginCode : undefined;
  const label = loggingIn ? `正在登录${code ? `，登录码 ${code}` : ''}，点击重新登录` : '登录';
  return (
    <button
      type="button"
      aria-label={label}
      title={label}
      onClick={() => loginWithAlert(account)}
      className="flex w-14 flex-col items-center gap-1 rounded-xl py-2 text-[11px] text-muted hover:bg-sunken hover:text-ink"
    >
      {loggingIn ? (
        <LoaderCircle size={19} className="animate-spin text-accent" aria-hidden />
      ) : (
        <LogIn size={19} aria-hidden />
      )}
      <span className={code ? 'font-mono leading-none tracking-wider text-ink' : 'leading-none'} aria-hidden>
        {code ?? '登录'}
      </span>
    </button>
  );
}
