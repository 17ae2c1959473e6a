import { hydrateRoot } from 'react-dom/client';

import './style.css';
import { invoke, listen } from './bridge';
import { enableDragRegions } from './drag-region';
import { rememberAuthorName } from './features/account/authorName';
import { account } from './features/account/deskAccount';
import { reopenBubbles } from './features/bubble/bubbleOps';
import { loadMapPictures } from './features/dailyPasswords/mapPictures';
import { settleStaleStatus } from './features/performance/status';
import { prefetchPages } from './frame/Frame';
import { MainPage } from './frame/MainPage';
import { firstPaint, rememberWindowBackground } from './frame/windowBackground';
import { lockWebview } from './lock-webview';
import { installPageKeys } from './lib/pageKeys';
import { unlockAudioOnGesture } from './audio/pageAudio';
import { installLogCapture } from './logs/clientLogs';

installLogCapture();
installPageKeys();
unlockAudioOnGesture();
lockWebview();
enableDragRegions();
settleStaleStatus();
rememberAuthorName(account.store);

// The page's markup is this first render, built with the pages and already on screen.
hydrateRoot(document.getElementById('app')!, <MainPage />);

// Runs once the first frame is on screen, or after 500 ms should frames be held back (a window
// that is not shown gets none).
function afterFirstPaint(work: () => void): void {
  let done = false;
  const once = () => {
    if (done) return;
    done = true;
    work();
  };
  void firstPaint().then(() => setTimeout(once));
  setTimeout(once, 500);
}

// The login, the remembered bubbles, the editor hand-over and the other pages wait for the frame.
afterFirstPaint(() => {
  void account.restore();
  void loadMapPictures();
  reopenBubbles();
  prefetchPages();
  rememberWindowBackground();
  // The editor confirms it closes so another local score can open in it.
  listen<string>('score-editor-replace-confirmed', ({ payload }) => {
    const id = typeof payload === 'string' ? payload.trim() : '';
    if (!id) return;
    invoke('create_score_editor_window', { localId: id, afterClose: true }).catch((error) =>
      console.error('打不开制作窗口:', error),
    );
  });
});
