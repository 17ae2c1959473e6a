// Questions the panel asks in its own dialogs: the relaunch confirmation and the auto-play notice.
import { createStore } from '../../lib/store';

export type Ask =
  | { kind: 'confirm'; text: string; answer: (yes: boolean) => void }
  | { kind: 'notice'; answer: (yes: boolean) => void };

export const askStore = createStore<Ask | null>(null);

/** Answers an open question no: a newer one replaces it, or its panel closed, so what it asked
 * for must not go on. */
export function dismissAsk(): void {
  askStore.get()?.answer(false);
}

function ask(make: (answer: (yes: boolean) => void) => Ask): Promise<boolean> {
  dismissAsk();
  return new Promise((resolve) =>
    askStore.set(
      make((yes) => {
        askStore.set(null);
        resolve(yes);
      }),
    ),
  );
}

export const askConfirm = (text: string) => ask((answer) => ({ kind: 'confirm', text, answer }));
export const askNotice = () => ask((answer) => ({ kind: 'notice', answer }));
