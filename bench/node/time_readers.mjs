// node time_readers.mjs midi-file|tonejs FILE [ITERATIONS]
// Times one JavaScript MIDI reader on a file already in memory, inside this process and after a
// warm-up, so start-up and module loading do not count. Prints {"median_ms":x,"count":n}: the
// number of events for midi-file's bare parse, of notes for @tonejs/midi.
import { readFileSync } from "node:fs";
import { parseMidi } from "midi-file";
import tonejs from "@tonejs/midi";

const [reader, file, iterationsArg] = process.argv.slice(2);
const readers = {
  "midi-file": (bytes) => parseMidi(bytes).tracks.reduce((n, t) => n + t.length, 0),
  tonejs: (bytes) => new tonejs.Midi(bytes).tracks.reduce((n, t) => n + t.notes.length, 0),
};
const read = readers[reader];
if (!read || !file) {
  console.error("usage: node time_readers.mjs midi-file|tonejs FILE [ITERATIONS]");
  process.exit(2);
}
const iterations = Math.max(1, Number(iterationsArg ?? 11));
const bytes = readFileSync(file);

let count = 0;
for (let i = 0; i < 2; i++) count = read(bytes);
const ms = [];
for (let i = 0; i < iterations; i++) {
  const t0 = process.hrtime.bigint();
  count = read(bytes);
  ms.push(Number(process.hrtime.bigint() - t0) / 1e6);
}
ms.sort((a, b) => a - b);
console.log(JSON.stringify({ median_ms: ms[Math.floor(ms.length / 2)], count }));
