// node time_readers.mjs midi-file|tonejs FILE [ITERATIONS]
// Times one JavaScript MIDI reader on a file already in memory, inside this process and after a
// warm-up, so start-up and module loading do not count. Prints {"median_ms":x,"cpu_ms":c,
// "count":n}: c the median CPU time of an iteration (the collector's threads included), n the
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
const cpu = [];
for (let i = 0; i < iterations; i++) {
  const t0 = process.hrtime.bigint();
  const c0 = process.cpuUsage();
  count = read(bytes);
  const c = process.cpuUsage(c0);
  ms.push(Number(process.hrtime.bigint() - t0) / 1e6);
  cpu.push((c.user + c.system) / 1e3);
}
const median = (v) => v.sort((a, b) => a - b)[Math.floor(v.length / 2)];
console.log(JSON.stringify({ median_ms: median(ms), cpu_ms: median(cpu), count }));
