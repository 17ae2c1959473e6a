import { createContext, useContext, useEffect, type ReactNode } from 'react';

import { useStore } from '../../lib/store';
import { followTheme, pickTheme, themeStore, type Theme } from './theme';

interface ThemeValue {
  theme: Theme;
  pick: (theme: Theme) => void;
}

const ThemeContext = createContext<ThemeValue>({ theme: 'dark', pick: pickTheme });

// The shared theme provider of every page: applies the stored theme and follows changes.
export function ThemeProvider({ children }: { children: ReactNode }) {
  useEffect(() => followTheme(), []);
  const theme = useStore(themeStore);
  return <ThemeContext.Provider value={{ theme, pick: pickTheme }}>{children}</ThemeContext.Provider>;
}

export function useTheme(): ThemeValue {
  return useContext(ThemeContext);
}
