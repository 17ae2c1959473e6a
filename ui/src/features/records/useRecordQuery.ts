// The page's record query: one at a time, its waits tied to the page, older answers dropped.
import { useCallback, useEffect, useRef, useState } from 'react';

import { errorText } from '../../lib/errorText';
import { applyPoints, markNoFreeQueries, refundFreeQuery, reloadPoints } from './points';
import { runQuery, type QueryPort } from './query';
import type { Mode } from './ranks';
import { siteQueryPort } from './siteQueryPort';

export type QueryView =
  | { kind: 'idle' }
  | { kind: 'running'; phase: string }
  | { kind: 'failed'; message: string }
  | { kind: 'record'; mode: Mode; gameData: Record<string, unknown> };

export function useRecordQuery(port: QueryPort = siteQueryPort) {
  const [view, setView] = useState<QueryView>({ kind: 'idle' });
  const current = useRef<AbortController | null>(null);

  useEffect(() => () => current.current?.abort(), []);

  const start = useCallback(
    (name: string, mode: Mode) => {
      const username = name.trim();
      if (!username || current.current) return;
      const controller = new AbortController();
      current.current = controller;
      setView({ kind: 'running', phase: '' });
      void runQuery(port, username, mode, controller.signal, {
        phase: (phase) => setView({ kind: 'running', phase }),
        points: applyPoints,
        refunded: refundFreeQuery,
        insufficient: () => {
          markNoFreeQueries();
          void reloadPoints();
        },
      })
        .catch((error: unknown) => ({ kind: 'failed' as const, message: errorText(error, '查询失败') }))
        .then((outcome) => {
          if (current.current !== controller) return;
          current.current = null;
          if (outcome.kind !== 'aborted') setView(outcome);
        });
    },
    [port],
  );

  const close = useCallback(() => {
    current.current?.abort();
    current.current = null;
    setView({ kind: 'idle' });
  }, []);

  return { view, start, close };
}
