import { renderToString } from 'react-dom/server';

import { MainPage } from './frame/MainPage';

// The main page's first state (home, not signed in, still loading) as markup, for the built page
// to show before any of its scripts has run.
export function render(): string {
  return renderToString(<MainPage />);
}
