// Runs inline in the built main page, right after its frame's markup. Once that markup has
// reached the window (two animation frames), the window stops painting its own background (its
// rounded corners become the desktop's). The window then needs one more frame from the page, so
// only after that does the entry module load: its parsing and first render would otherwise hold
// back both frames.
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
  function afterTwoFrames(then) {
    requestAnimationFrame(function () {
      requestAnimationFrame(then);
    });
  }
  afterTwoFrames(function () {
    document.documentElement.classList.remove('until-painted');
    var told = window.__korrin ? window.__korrin.window('painted', {}) : Promise.resolve();
    told
      .catch(function () {})
      .then(function () {
        afterTwoFrames(start);
      });
  });
  // A window that is not shown gets no frames.
  setTimeout(start, 500);
})();
