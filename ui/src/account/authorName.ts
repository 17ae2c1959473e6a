// The signed-in player's display name, kept in local storage for the score editor: its window has
// no account of its own, and a score saved there names this player as its author.
import type { Store } from '../lib/store';
import { readKey, writeKey } from '../lib/storage';
import type { AccountState } from './account';

export const AUTHOR_NAME_KEY = 'harmonica:author-name';

/** Keeps the stored name in step with the account: the nickname while signed in, else none. */
export function rememberAuthorName(store: Store<AccountState>): () => void {
  const write = () => {
    const { status, user } = store.get();
    if (status === 'restoring' || status === 'loggingIn') return;
    const name = status === 'signedIn' && typeof user?.nickname === 'string' ? user.nickname : '';
    if (readKey(AUTHOR_NAME_KEY) !== name) writeKey(AUTHOR_NAME_KEY, name);
  };
  write();
  return store.subscribe(write);
}

export function storedAuthorName(): string {
  return readKey(AUTHOR_NAME_KEY) ?? '';
}
