// The account of this window, over the desk service, the desk token store and the system
// browser.
import { windowOp } from '../bridge';
import { deskRequest } from '../site/desk';
import { clearDeskToken, currentEpoch, getDeskToken, setDeskToken } from '../site/deskToken';
import { getSiteToken } from '../site/siteToken';
import { OpenError, openWebAddress } from '../system';
import { createAccount } from './account';

// After a login the main window comes to the front; every failure here is ignored.
async function bringForward(): Promise<void> {
  const state = (await windowOp('read_state')) as { focused?: boolean } | null;
  if (state?.focused) return;
  await windowOp('unminimize').catch(() => undefined);
  await windowOp('show').catch(() => undefined);
  await windowOp('focus').catch(() => undefined);
}

export const account = createAccount({
  desk: (path, init) => deskRequest(path, init),
  getToken: getDeskToken,
  setToken: setDeskToken,
  clearToken: clearDeskToken,
  currentEpoch,
  fetchSiteToken: () => getSiteToken(),
  openExternal: openWebAddress,
  isOwnOpenError: (error) => error instanceof OpenError,
  bringForward,
});
