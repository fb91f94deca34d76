// The page's side of the game: options from the address, the data folder kept in IndexedDB,
// the store flushed when the page is hidden, and a few read-outs for the browser test.
(function () {
  var statusEl = document.getElementById('status');
  var canvas = document.getElementById('canvas');
  canvas.addEventListener('contextmenu', function (e) { e.preventDefault(); });
  // Long presses and double taps must not zoom, scroll or select anything.
  ['touchstart', 'touchmove', 'touchend', 'gesturestart', 'dblclick'].forEach(function (t) {
    document.addEventListener(t, function (e) { if (e.cancelable) e.preventDefault(); }, {passive: false});
  });

  Module.canvas = canvas;
  Module.print = function (t) { console.log(t); };
  Module.printErr = function (t) { console.error(t); };
  // A refused address keeps its message: the data download reports on after it.
  Module.setStatus = function (t) { if (statusEl) statusEl.textContent = Module.gfRefused || t || ''; };

  // ?script=TEXT runs an automation script (one command a line), ?autoplay=1 the bot;
  // ?levels=N, ?seed=N, ?seconds=S and ?verbose=1 as on the command line; ?assets=JSON adds
  // templates ({"Levels/Level_0.json": "..."}) looked up before the built-in ones.
  var q = new URLSearchParams(location.search);
  // A link with a script, the bot or extra layouts plays in a data folder of its own: no
  // address anyone sends can change or wipe the player's progress.
  var scripted = ['script', 'autoplay', 'assets'].some(function (k) { return q.has(k); });
  var dataDir = scripted ? '/data-scripted' : '/data';
  var args = ['--data-dir', dataDir];
  var files = {};
  if (q.has('script')) { files['/tmp/page-script.txt'] = q.get('script'); args.push('--script', '/tmp/page-script.txt'); }
  if (q.get('autoplay') === '1') args.push('--autoplay');
  ['levels', 'seed', 'seconds'].forEach(function (k) { if (q.has(k)) args.push('--' + k, q.get(k)); });
  if (q.get('verbose') === '1') args.push('--verbose');
  if (q.has('assets')) {
    var extra;
    var refuse = function (why) {
      Module.gfRefused = 'Glassfall: ' + why;
      Module.setStatus('');
      throw new Error('glassfall: ' + why);
    };
    try { extra = JSON.parse(q.get('assets')); } catch (e) { refuse('?assets is not JSON (' + e.message + ')'); }
    if (!extra || typeof extra !== 'object' || Array.isArray(extra)) refuse('?assets is not a JSON object of files');
    Object.keys(extra).forEach(function (name) {
      // Relative paths of plain names only: nothing may land outside the extra folder.
      if (!/^[A-Za-z0-9_\-]+(\/[A-Za-z0-9_\-.]+)*$/.test(name) || name.split('/').indexOf('..') >= 0)
        refuse('?assets names a bad path: ' + name);
      files['/page-assets/' + name] = String(extra[name]);
    });
    args.push('--assets', '/page-assets');
  }
  Module.arguments = args;

  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    Object.keys(files).forEach(function (path) {
      var dir = path.substring(0, path.lastIndexOf('/'));
      FS.mkdirTree(dir);
      FS.writeFile(path, files[path]);
    });
    FS.mkdir(dataDir);
    FS.mount(IDBFS, {}, dataDir);  // one IndexedDB database per folder
    addRunDependency('gf-data');
    FS.syncfs(true, function (err) {
      if (err) console.error('glassfall: cannot read the saved game from IndexedDB (' + err + '); starting without it');
      removeRunDependency('gf-data');
    });
  });

  // Copies the data folder to IndexedDB; a copy asked for while one runs follows it.
  var syncing = false, again = false;
  Module.gfSaves = 0;
  Module.gfSyncRequests = 0;
  Module.gfSync = function () {
    Module.gfSyncRequests++;
    if (syncing) { again = true; return; }
    syncing = true;
    FS.syncfs(false, function (err) {
      syncing = false;
      if (err) console.error('glassfall: cannot save to IndexedDB (' + err + ')');
      else Module.gfSaves++;
      if (again) { again = false; Module.gfSyncRequests--; Module.gfSync(); }
    });
  };
  Module.gfSyncBusy = function () { return syncing || again; };
  function flush() { if (Module.calledRun && Module._gf_web_flush) Module._gf_web_flush(); }
  document.addEventListener('visibilitychange', function () { if (document.hidden) flush(); });
  window.addEventListener('pagehide', flush);

  Module.gfFrames = [];  // [ms inside the frame, ms since the last frame], the last 600
  Module.gfFrame = function (work, since) {
    if (Module.gfFirstFrame === undefined) {
      Module.gfFirstFrame = performance.now();  // since the page was asked for
      Module.setStatus('');
    }
    Module.gfFrames.push([work, since]);
    if (Module.gfFrames.length > 600) Module.gfFrames.shift();
  };
  Module.onAbort = function (what) { Module.setStatus('Glassfall stopped: ' + what); };
  Module.gfExited = function (code) {
    Module.gfExitCode = code;
    console.log('glassfall: the run ended with code ' + code);
  };
})();
