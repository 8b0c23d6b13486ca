// Benchmark beacon of the demo dashboard: two animation frames after load, the page has been
// painted; /__painted records the moment (the start-up benchmark reads it).
window.addEventListener('load', function () {
  requestAnimationFrame(function () {
    requestAnimationFrame(function () {
      fetch('/__painted?t=' + Date.now(), { cache: 'no-store' }).catch(function () {});
    });
  });
});
