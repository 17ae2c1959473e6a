// Short notices at the top centre of the main window: each shows for 3 s, at most four at once.
import { createStore } from './store';

export type NoticeKind = 'success' | 'error' | 'warning';

export interface Notice {
  id: number;
  kind: NoticeKind;
  text: string;
}

const SHOWN_MS = 3000;
const MAX_SHOWN = 4;

export const noticeStore = createStore<readonly Notice[]>([]);
let nextId = 1;

function dismiss(id: number): void {
  noticeStore.set((all) => all.filter((notice) => notice.id !== id));
}

export function notify(kind: NoticeKind, text: string): void {
  const id = nextId++;
  noticeStore.set((all) => [...all, { id, kind, text }].slice(-MAX_SHOWN));
  setTimeout(() => dismiss(id), SHOWN_MS);
}
