// Which page the frame shows. Choosing another page highlights it at once, fades the content
// out and swaps it after 150 ms; the content fades back in (the fade takes 300 ms).
import { createStore } from '../lib/store';
import { isDeveloperPage, pageOrHome, type PageId } from './pages';

export const SWAP_MS = 150;
export const FADE_MS = 300;

export interface PageSwitchState {
  chosen: PageId;
  shown: PageId;
  fading: boolean;
}

export const pageStore = createStore<PageSwitchState>({ chosen: 'home', shown: 'home', fading: false });
let swapTimer: ReturnType<typeof setTimeout> | undefined;

export function choosePage(id: string): void {
  const page = pageOrHome(id);
  if (page === pageStore.get().chosen) return;
  clearTimeout(swapTimer);
  pageStore.set((state) => ({ ...state, chosen: page, fading: true }));
  swapTimer = setTimeout(() => pageStore.set({ chosen: page, shown: page, fading: false }), SWAP_MS);
}

// Without the developer account its pages fall back to home at once, without the fade.
export function guardDeveloperPages(developer: boolean): void {
  const { chosen, shown } = pageStore.get();
  if (developer || (!isDeveloperPage(chosen) && !isDeveloperPage(shown))) return;
  clearTimeout(swapTimer);
  pageStore.set({ chosen: 'home', shown: 'home', fading: false });
}
