// A message the user must acknowledge, such as a failed login.
import { createStore } from './store';

export const alertStore = createStore<string | null>(null);

export function showAlert(text: string): void {
  alertStore.set(text);
}

export function dismissAlert(): void {
  alertStore.set(null);
}
