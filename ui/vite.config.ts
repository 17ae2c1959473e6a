import { defineConfig } from 'vite';

// Three pages, served by the program from its own "app://" scheme.
export default defineConfig({
  base: '/',
  build: {
    outDir: process.env.KORRIN_UI_OUT ?? 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    rollupOptions: {
      input: { index: 'index.html', editor: 'editor.html', bubble: 'bubble.html' },
    },
  },
});
