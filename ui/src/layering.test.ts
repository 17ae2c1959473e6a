// The pages' imports flow one way: entry scripts → frame → pages → features → the shared layer
// (account, audio, components, lib, site, logs, report, update, bridge) → core. A feature never
// reaches into another feature, and core imports nothing but core. This test reads the import
// statements of every page source and names each import that breaks a rule.
import { describe, expect, it } from 'vitest';

const ENTRIES = new Set(['main.tsx', 'editor.tsx', 'bubble.tsx', 'prerender.tsx']);

type Area = { kind: 'entry' | 'frame' | 'pages' | 'feature' | 'shared' | 'core'; feature?: string };

const RANK: Record<Area['kind'], number> = { entry: 4, frame: 3, pages: 2, feature: 1, shared: 0, core: 0 };

/** The layer of a source path relative to src/, such as "features/library/SongRow.tsx". */
function areaOf(path: string): Area {
  const [top, second] = path.split('/');
  if (path === top) return { kind: ENTRIES.has(top) ? 'entry' : 'shared' };
  if (top === 'features') return { kind: 'feature', feature: second };
  if (top === 'frame' || top === 'pages' || top === 'core') return { kind: top };
  return { kind: 'shared' };
}

/** Why an import from one source path to another breaks the layering, or null when it may. */
function brokenRule(from: string, to: string): string | null {
  const source = areaOf(from);
  const target = areaOf(to);
  if (source.kind === 'core' && target.kind !== 'core') return 'core imports nothing but core';
  if (RANK[target.kind] > RANK[source.kind])
    return `a ${source.kind} module may not import from the ${target.kind} layer above it`;
  if (source.kind === 'feature' && target.kind === 'feature' && source.feature !== target.feature) {
    return `the ${source.feature} feature may not import the ${target.feature} feature; move what both need below the features, or let a page assemble them`;
  }
  return null;
}

const SPECIFIER = /(?:\bfrom\s*|\bimport\s*\(?\s*|\bvi\.mock\(\s*)(['"])(\.{1,2}\/[^'"]+)\1/g;

/** The relative module names a source text imports (static, dynamic, re-exports and mocks). */
function importedSpecifiers(text: string): string[] {
  return [...text.matchAll(SPECIFIER)].map((match) => match[2].split('?')[0]);
}

/** The source path a relative module name stands for, null when it lies outside src/. */
function resolveImport(from: string, specifier: string, paths: ReadonlySet<string>): string | null {
  const parts = from.split('/').slice(0, -1);
  for (const part of specifier.split('/')) {
    if (part === '..') {
      if (parts.length === 0) return null;
      parts.pop();
    } else if (part !== '.') parts.push(part);
  }
  const base = parts.join('/');
  const candidates = [base, `${base}.ts`, `${base}.tsx`, `${base}/index.ts`, `${base}/index.tsx`];
  return candidates.find((candidate) => paths.has(candidate)) ?? base;
}

describe('the layering rules', () => {
  it.each([
    ['features/library/SongRow.tsx', 'core/song.ts', null],
    ['features/library/SongRow.tsx', 'features/library/format.ts', null],
    ['features/player/SongWorkbench.tsx', 'lib/store.ts', null],
    ['pages/Library.tsx', 'features/wishes/index.tsx', null],
    ['frame/Frame.tsx', 'pages/HomePage.tsx', null],
    ['main.tsx', 'frame/MainPage.tsx', null],
    ['lib/roll/rows.ts', 'core/rollGeometry.ts', null],
    ['site/site.ts', 'bridge.ts', null],
    [
      'features/upload/index.tsx',
      'features/library/song.ts',
      'the upload feature may not import the library feature; move what both need below the features, or let a page assemble them',
    ],
    [
      'audio/player.ts',
      'features/preview/voicePlan.ts',
      'a shared module may not import from the feature layer above it',
    ],
    [
      'account/AccountButton.tsx',
      'frame/pageSwitch.ts',
      'a shared module may not import from the frame layer above it',
    ],
    [
      'features/library/Library.tsx',
      'pages/SongPanel.tsx',
      'a feature module may not import from the pages layer above it',
    ],
    ['pages/HomePage.tsx', 'main.tsx', 'a pages module may not import from the entry layer above it'],
    ['core/score.ts', 'lib/store.ts', 'core imports nothing but core'],
  ])('%s importing %s breaks: %s', (from, to, rule) => {
    expect(brokenRule(from, to)).toBe(rule);
  });

  it('reads every kind of relative import and resolves it to a source path', () => {
    const q = "'";
    const text = [
      `import { a } from ${q}./a${q};`,
      `import type { B } from ${q}../core/b${q};`,
      `export * from ${q}./c/index${q};`,
      `const load = () => import(${q}../pages/D${q});`,
      `vi.mock(${q}../bridge${q}, () => ({}));`,
      `import raw from ${q}../../inline/e.js?raw${q};`,
      `import { useState } from ${q}react${q};`,
    ].join('\n');
    const paths = new Set(['lib/a.ts', 'core/b.ts', 'lib/c/index.ts', 'pages/D.tsx', 'bridge.ts']);
    const resolved = importedSpecifiers(text).map((specifier) => resolveImport('lib/x.ts', specifier, paths));
    expect(resolved).toEqual(['lib/a.ts', 'core/b.ts', 'lib/c/index.ts', 'pages/D.tsx', 'bridge.ts', null]);
  });
});

describe('the page sources', () => {
  const sources = import.meta.glob<string>(['./**/*.ts', './**/*.tsx'], {
    query: '?raw',
    import: 'default',
    eager: true,
  });
  const texts = new Map(Object.entries(sources).map(([key, text]) => [key.slice(2), text]));
  const paths = new Set(texts.keys());

  it('import only what their layer may, each name resolving to a source', () => {
    const broken: string[] = [];
    for (const [from, text] of texts) {
      for (const specifier of importedSpecifiers(text)) {
        const to = resolveImport(from, specifier, paths);
        if (to === null || /\.(css|js|json|svg|png)$/.test(to)) continue;
        const rule = paths.has(to) ? brokenRule(from, to) : 'the import names no source file';
        if (rule) broken.push(`${from} imports '${specifier}' (${to}): ${rule}`);
      }
    }
    expect(broken).toEqual([]);
  });
});
