// Starting a login from a button: a failure is shown in an alert.
import { showAlert } from '../lib/alert';
import type { Account } from './account';

export function loginWithAlert(account: Account): void {
  account.login().catch((error: Error) => showAlert(error.message || '登录失败'));
}
