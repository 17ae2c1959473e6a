import { readFileSync } from 'node:fs';
import { defineConfig, type Plugin } from 'vite';

// Every page starts with the theme bootstrap as an inline script in its head.
function themeBootstrap(): Plugin {
  const code = readFileSync(new URL('./inline/theme-bootstrap.js', import.meta.url), 'utf8');
  return {
    name: 'theme-bootstrap',
    transformIndexHtml: () => [{ tag: 'script', children: code, injectTo: 'head-prepend' }],
  };
}

// Three pages, served by the program from its own "app://" scheme.
export default defineConfig({
  base: '/',
  plugins: [themeBootstrap()],
  build: {
    outDir: process.env.KORRIN_UI_OUT ?? 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    rollupOptions: {
      input: { index: 'index.html', editor: 'editor.html', bubble: 'bubble.html' },
    },
  },
});
