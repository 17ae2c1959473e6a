import { StrictMode } from 'react';

import { AccountProvider } from '../account/AccountContext';
import { account } from '../account/deskAccount';
import { ThemeProvider } from '../features/theme/ThemeContext';
import { Frame } from './Frame';

// The main window's whole page: rendered to markup when the pages are built, and brought to life
// over that markup when the window starts.
export function MainPage() {
  return (
    <StrictMode>
      <ThemeProvider>
        <AccountProvider account={account}>
          <Frame />
        </AccountProvider>
      </ThemeProvider>
    </StrictMode>
  );
}
