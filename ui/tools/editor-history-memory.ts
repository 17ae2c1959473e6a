// Prints the memory a full undo history costs for a long score: 100 single-note edits of a
// 10,000-note score, each committed as a snapshot. Run with node --expose-gc through vite-node.
import { commit, emptyHistory, type History } from '../src/core/history';
import { createNoteIdSource } from '../src/core/note';
import { moveNotes } from '../src/core/noteOps';
import { emptyScore, withNotes } from '../src/core/score';

const gc = (globalThis as { gc?: () => void }).gc;
if (!gc) throw new Error('run with node --expose-gc');

const nextId = createNoteIdSource();
const notes = Array.from({ length: 10_000 }, (_, i) => ({
  id: nextId(),
  t: i * 0.25,
  dur: 0.25,
  pitch: 60 + (i % 38),
  velocity: 100,
}));
let score = withNotes(emptyScore, notes);
let history: History = emptyHistory;
gc();
const before = process.memoryUsage().heapUsed;
for (let i = 0; i < 100; i++) {
  const id = score.notes[i * 97].id;
  const next = moveNotes(score, new Set([id]), 0, i % 2 === 0 ? 1 : -1);
  history = commit(history, score, next);
  score = next;
}
gc();
const after = process.memoryUsage().heapUsed;
console.log(`undo entries: ${history.undo.length}`);
console.log(`history memory for 100 edits of a 10,000-note score: ${((after - before) / 1024 / 1024).toFixed(1)} MB`);
