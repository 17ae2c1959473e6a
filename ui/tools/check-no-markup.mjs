// Fails when page code could parse text as markup: nothing a service or a file sends may become
// HTML, so these properties and calls have no place in the pages.
import { readdirSync, readFileSync } from 'node:fs';
import { join, relative } from 'node:path';

const FORBIDDEN = /\b(innerHTML|outerHTML|insertAdjacentHTML|dangerouslySetInnerHTML)\b/;
const root = new URL('../src/', import.meta.url).pathname;

function* files(dir) {
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) yield* files(path);
    else if (/\.(ts|tsx|js|jsx|mjs)$/.test(entry.name)) yield path;
  }
}

const found = [];
for (const path of files(root)) {
  readFileSync(path, 'utf8')
    .split('\n')
    .forEach((line, index) => {
      if (FORBIDDEN.test(line)) found.push(`${relative(root, path)}:${index + 1}: ${line.trim()}`);
    });
}
if (found.length > 0) {
  console.error(`Markup parsing is not allowed in ui/src:\n${found.join('\n')}`);
  process.exit(1);
}
