import { defineConfig } from 'vitest/config';

// Page logic runs without the page build's plugins: every test beside the code under src/.
export default defineConfig({
  esbuild: { jsx: 'automatic' },
  test: {
    include: ['src/**/*.test.{ts,tsx}'],
  },
});
