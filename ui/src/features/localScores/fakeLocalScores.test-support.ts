// A local scores port over an index in memory, for the tests of adding, deleting and editing:
// `calls` lists the file removals and editor openings in order, each switch breaks one step.
import type { LocalScoreRecord } from '../../lib/localIndex';
import type { LocalScoresPort } from './programPort';

const ANALYSIS = { duration_ms: 61_000, bpm: 96 };

export function fakeLocalScores({
  index = [] as LocalScoreRecord[],
  saveFails = false,
  removeFails = false,
  indexWrites = true,
} = {}) {
  let records = index;
  const calls: string[] = [];
  const port: LocalScoresPort = {
    analyse: async () => ANALYSIS,
    save: async () => {
      if (saveFails) throw new Error('MIDI 文件没有可识别的音符');
      return ANALYSIS;
    },
    remove: async (localId) => {
      calls.push(`remove ${localId}`);
      if (removeFails) throw new Error('文件删除失败');
    },
    updateIndex: (change) => {
      if (!indexWrites) return false;
      records = change(records);
      return true;
    },
    newId: () => 'new-id',
    nowIso: () => '2026-03-31T12:00:00.000Z',
    openEditor: async (songId) => void calls.push(`edit ${songId}`),
  };
  return { port, calls, index: () => records };
}
