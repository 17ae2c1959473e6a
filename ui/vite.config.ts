import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import tailwindcss from '@tailwindcss/vite';
import react from '@vitejs/plugin-react';
import { createServer, defineConfig, type Plugin } from 'vite';

// Every page starts with the theme bootstrap as an inline script in its head.
function themeBootstrap(): Plugin {
  const code = readFileSync(new URL('./inline/theme-bootstrap.js', import.meta.url), 'utf8');
  return {
    name: 'theme-bootstrap',
    transformIndexHtml: () => [{ tag: 'script', children: code, injectTo: 'head-prepend' }],
  };
}

// The main page's first state, rendered by the page's own components on a build-time Vite
// server (the built chunks are for the page, not for Node).
async function renderMainPage(): Promise<string> {
  const server = await createServer({
    configFile: false,
    mode: 'production',
    root: fileURLToPath(new URL('.', import.meta.url)),
    plugins: [react()],
    logLevel: 'error',
    appType: 'custom',
    server: { middlewareMode: true, hmr: false, ws: false },
    optimizeDeps: { noDiscovery: true, include: [] },
  });
  try {
    const { render } = (await server.ssrLoadModule('/src/prerender.tsx')) as { render: () => string };
    return render();
  } finally {
    await server.close();
  }
}

// The built main page holds its frame as markup, so the window paints it before any script has
// run. The entry module then starts from the inline starter (inline/main-start.js) once the
// window shows that frame: parsing and running it would otherwise hold the paint back.
function prerenderMainPage(): Plugin {
  const starter = readFileSync(new URL('./inline/main-start.js', import.meta.url), 'utf8');
  return {
    name: 'prerender-main-page',
    apply: 'build',
    transformIndexHtml: {
      order: 'post',
      async handler(html, context) {
        if (context.path !== '/index.html') return html;
        const entry = /<script type="module" crossorigin src="([^"]+)"><\/script>\s*/.exec(html);
        if (!entry) throw new Error('the main page has no entry module');
        // React puts the picture preloads first; they belong in the head.
        const markup = await renderMainPage();
        const preloads = /^(?:<link [^>]*\/>)*/.exec(markup)![0];
        return html
          .replace(entry[0], '')
          .replace('</head>', `${preloads}</head>`)
          .replace(
            '<div id="app"></div>',
            () =>
              `<div id="app">${markup.slice(preloads.length)}</div>` +
              `<script data-entry="${entry[1]}">${starter}</script>`,
          );
      },
    },
  };
}

// Three pages, served by the program from its own "app://" scheme. The main page's entry holds
// the frame and the home page; the other pages of the main window load when first chosen.
export default defineConfig({
  base: '/',
  plugins: [themeBootstrap(), react(), tailwindcss(), prerenderMainPage()],
  build: {
    outDir: process.env.KORRIN_UI_OUT ?? 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    // Files come from inside the program with no wait to hide; a preload is only fetched twice,
    // as the document-viewer cache keeps nothing for the module loader to reuse.
    modulePreload: false,
    rollupOptions: {
      input: { index: 'index.html', editor: 'editor.html', bubble: 'bubble.html' },
    },
  },
});
