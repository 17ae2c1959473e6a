// Questions the panel asks in its own dialogs: the relaunch confirmation and the auto-play notice.
import { createStore } from '../../lib/store';

export type Ask = { kind: 'confirm'; text: string; answer: (yes: boolean) => void } | { kind: 'notice'; answer: (yes: boolean) => void };

export const askStore = createStore<Ask | null>(null);

function ask(make: (answer: (yes: boolean) => void) => Ask): Promise<boolean> {
  askStore.get()?.answer(false);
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
