// Runs inline in the built main page, right after its frame's markup. Once that markup has
// reached the window (two animation frames), the window stops painting its own background (its
// rounded corners become the desktop's) and the entry module is loaded: its parsing and first
// render come after the first paint instead of before it.
(function () {
  var entry = document.currentScript.dataset.entry;
  var started = false;
  function start() {
    if (started) return;
    started = true;
    var script = document.createElement('script');
    script.type = 'module';
    script.src = entry;
    document.body.appendChild(script);
  }
  requestAnimationFrame(function () {
    requestAnimationFrame(function () {
      document.documentElement.classList.remove('until-painted');
      if (window.__korrin) window.__korrin.window('painted', {}).catch(function () {});
      start();
    });
  });
  // A window that is not shown gets no frames.
  setTimeout(start, 500);
})();
