import { lazy, Suspense, useEffect, useSyncExternalStore, type ComponentType, type LazyExoticComponent } from 'react';

import { LoginFallbackDialog } from '../features/account/LoginFallbackDialog';
import { useAccount } from '../features/account/AccountContext';
import { AlertDialog } from '../features/notices/AlertDialog';
import { Notices } from '../features/notices/Notices';
import { useStore } from '../lib/store';
import { HomePage } from '../pages/HomePage';
import { UpdateProvider } from '../update/UpdateContext';
import { UpdatePrompt } from '../update/UpdatePrompt';
import { NavColumn } from './NavColumn';
import type { PageId } from './pages';
import { FADE_MS, guardDeveloperPages, pageStore } from './pageSwitch';
import { TitleBar } from './TitleBar';

type LazyPageId = Exclude<PageId, 'home'>;

const loaders: Record<LazyPageId, () => Promise<{ default: ComponentType }>> = {
  achievement: () => import('../pages/AchievementPage'),
  autoplay: () => import('../pages/AutoplayPage'),
  tools: () => import('../pages/ToolsPage'),
  'account-test': () => import('../pages/AccountTestPage'),
  settings: () => import('../pages/SettingsPage'),
  search: () => import('../pages/SearchPage'),
};

const LAZY_PAGES = {} as Record<LazyPageId, LazyExoticComponent<ComponentType>>;
for (const id of Object.keys(loaders) as LazyPageId[]) LAZY_PAGES[id] = lazy(loaders[id]);

// The other pages load after the first paint, so a page switch never waits for the network.
export function prefetchPages(): void {
  Object.values(loaders).forEach((load) => void load().catch(() => undefined));
}

function isFullScreen(): boolean {
  return window.innerWidth >= screen.width && window.innerHeight >= screen.height;
}

function followResize(update: () => void): () => void {
  window.addEventListener('resize', update);
  return () => window.removeEventListener('resize', update);
}

// The built markup is the windowed frame; the window's real state is read once it has started.
function useFullScreen(): boolean {
  return useSyncExternalStore(followResize, isFullScreen, () => false);
}

export function Frame() {
  const account = useAccount();
  const developer = account.developer;
  const { shown, fading } = useStore(pageStore);
  const fullScreen = useFullScreen();

  useEffect(() => guardDeveloperPages(developer), [developer, shown, fading]);

  const Page = shown === 'home' ? HomePage : LAZY_PAGES[shown];
  return (
    <UpdateProvider>
      <div
        data-rounded-frame={fullScreen ? undefined : ''}
        className={`flex h-full flex-col overflow-hidden border-line bg-canvas text-ink ${fullScreen ? '' : 'rounded-[1.5rem] border'}`}
      >
        <TitleBar pinOffered={developer} />
        <div className="flex min-h-0 flex-1">
          <NavColumn developer={developer} />
          {/* Always room for the scroll bar, so a page that scrolls lines up with one that does not. */}
          <main
            className="min-w-0 flex-1 overflow-y-scroll py-7 pr-[22px] pl-8 transition-opacity ease-out"
            style={{ opacity: fading ? 0 : 1, transitionDuration: `${FADE_MS}ms` }}
          >
            <Suspense fallback={null}>
              <Page />
            </Suspense>
          </main>
        </div>
        <Notices />
        <AlertDialog />
        <LoginFallbackDialog />
        <UpdatePrompt />
      </div>
    </UpdateProvider>
  );
}
