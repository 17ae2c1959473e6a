// Runs inline in every page's head, before any module loads, so the first paint already has
// the right colours.
try {
  var theme = localStorage.getItem('theme') || 'dark';
  if (theme === 'dark' || (theme === 'system' && matchMedia('(prefers-color-scheme: dark)').matches)) {
    document.documentElement.classList.add('dark');
  }
} catch (e) {}
