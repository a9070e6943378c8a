// Runs before the program starts: the page's address becomes the program's arguments, the saves
// folder is mounted on IndexedDB and filled from it before main, and the page gets the
// `stackrunner` object its tests (and curious players) read.
(function () {
  var params = new URLSearchParams(window.location.search);
  // ?args=--scene%201%20--dt%200.0166 : the same options as the desktop program.
  var args = (params.get('args') || '').split(/\s+/).filter(function (a) { return a.length > 0; });
  Module['arguments'] = args;
  Module['srManualFrames'] = params.get('frames') === 'manual';

  var state = {
    ready: false,
    firstFrameMs: null,   // performance.now() when the first frame was drawn
    savesPending: 0,      // copies of the saves to IndexedDB not yet finished
    savesError: null,
    log: [],
    step: function (n) { Module['_sr_web_step'](n | 0); },
    // Resolves once every save write so far is in IndexedDB.
    savesSettled: function () {
      return new Promise(function (resolve) {
        (function poll() {
          if (state.savesPending === 0) resolve(state.savesError); else setTimeout(poll, 10);
        })();
      });
    },
  };
  window.stackrunner = state;

  Module['print'] = function (text) { state.log.push(text); console.log(text); };
  Module['printErr'] = function (text) { state.log.push(text); console.warn(text); };
  Module['srReady'] = function () {
    if (state.ready) return;
    state.ready = true;
    state.firstFrameMs = performance.now();
    console.log('stackrunner: ready');
    document.dispatchEvent(new Event('stackrunner-ready'));
  };

  var copying = false, again = false, scheduled = false;
  function copyNow() {
    if (copying) { again = true; return; }
    copying = true;
    FS.syncfs(false, function (err) {
      copying = false;
      if (err) {
        state.savesError = String(err);
        console.error('stackrunner: saves: could not write to IndexedDB: ' + err);
      }
      if (again) { again = false; copyNow(); return; }
      state.savesPending = 0;
    });
  }
  Module['srScheduleSavesSync'] = function () {
    state.savesPending = 1;
    if (scheduled) return;
    scheduled = true;
    // After the current task: one transaction's syncs become one copy.
    setTimeout(function () { scheduled = false; copyNow(); }, 0);
  };

  Module['preRun'] = Module['preRun'] || [];
  Module['preRun'].push(function () {
    FS.mkdir('/saves');
    FS.mount(IDBFS, {}, '/saves');
    addRunDependency('stackrunner-saves');
    FS.syncfs(true, function (err) {
      if (err) {
        // The game still runs; its saves then start fresh and are written back as usual.
        state.savesError = String(err);
        console.error('stackrunner: saves: could not read IndexedDB: ' + err);
      }
      removeRunDependency('stackrunner-saves');
    });
  });
})();
