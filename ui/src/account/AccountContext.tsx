import { createContext, useContext, type ReactNode } from 'react';

import { useStore } from '../lib/store';
import { settings } from '../site/config';
import { isDeveloper, type Account, type AccountState } from './account';

const AccountContext = createContext<Account | null>(null);

export function AccountProvider({ account, children }: { account: Account; children: ReactNode }) {
  return <AccountContext.Provider value={account}>{children}</AccountContext.Provider>;
}

export function useAccount(): Account & { state: AccountState; developer: boolean } {
  const account = useContext(AccountContext);
  if (!account) throw new Error('useAccount outside AccountProvider');
  const state = useStore(account.store);
  return { ...account, state, developer: state.status === 'signedIn' && isDeveloper(state.user, settings.devSsid) };
}
