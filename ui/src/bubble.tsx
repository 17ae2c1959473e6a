import { createRoot } from 'react-dom/client';

import './style.css';
import { BubbleApp } from './features/bubble/BubbleApp';
import { ThemeProvider } from './features/theme/ThemeContext';
import { lockWebview } from './lock-webview';

lockWebview();

createRoot(document.getElementById('app')!).render(
  <ThemeProvider>
    <BubbleApp />
  </ThemeProvider>,
);
