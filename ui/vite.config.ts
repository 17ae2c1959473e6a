import { readFileSync } from 'node:fs';
import tailwindcss from '@tailwindcss/vite';
import react from '@vitejs/plugin-react';
import { defineConfig, type Plugin } from 'vite';

// Every page starts with the theme bootstrap as an inline script in its head.
function themeBootstrap(): Plugin {
  const code = readFileSync(new URL('./inline/theme-bootstrap.js', import.meta.url), 'utf8');
  return {
    name: 'theme-bootstrap',
    transformIndexHtml: () => [{ tag: 'script', children: code, injectTo: 'head-prepend' }],
  };
}

// Three pages, served by the program from its own "app://" scheme. The main page's entry holds
// the frame and the home page; the other pages of the main window load when first chosen.
export default defineConfig({
  base: '/',
  plugins: [themeBootstrap(), react(), tailwindcss()],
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
