// The update checker of the main window's frame: started with the frame, checking at once and
// every five minutes, and stopped with it. Its state drives the prompt and the settings page.
import { createContext, useContext, useEffect, useState, type ReactNode } from 'react';

import { invoke, listen, type Commands } from '../bridge';
import { settings } from '../site/config';
import { UpdateChecker, type CheckerDeps, type UpdateState } from './checker';
import { fetchVersionAnswers } from './desk-version';

interface UpdateContextValue {
  checker: UpdateChecker;
  state: UpdateState;
}

const UpdateContext = createContext<UpdateContextValue | null>(null);

function programDeps(): CheckerDeps {
  return {
    runningVersion: settings.appVersion,
    fetchAnswers: () => fetchVersionAnswers((url) => fetch(url), settings.deskBase, settings.appVersion),
    // Read when a check runs, so the frame also renders where there is no page storage (the
    // pages' build renders it to markup).
    store: {
      getItem: (key) => localStorage.getItem(key),
      setItem: (key, value) => localStorage.setItem(key, value),
    },
    now: () => Date.now(),
    setInterval: (run, ms) => window.setInterval(run, ms),
    clearInterval: (handle) => window.clearInterval(handle as number),
    invoke: (command, args) => invoke(command as keyof Commands, args as never) as Promise<unknown>,
    listen: (event, handler) => Promise.resolve(listen(event, ({ payload }) => handler(payload))),
  };
}

export function UpdateProvider({ children, deps }: { children: ReactNode; deps?: CheckerDeps }) {
  const [checker] = useState(() => new UpdateChecker(deps ?? programDeps()));
  const [state, setState] = useState(checker.state);
  useEffect(() => {
    checker.onChange = setState;
    const stop = checker.start();
    return () => {
      stop();
      checker.onChange = () => undefined;
    };
  }, [checker]);
  return <UpdateContext.Provider value={{ checker, state }}>{children}</UpdateContext.Provider>;
}

export function useUpdate(): UpdateContextValue {
  const value = useContext(UpdateContext);
  if (!value) throw new Error('useUpdate outside UpdateProvider');
  return value;
}
