// The page's side of the game: options from the address, the data folder kept in IndexedDB
// with a journal in localStorage, one tab owning the save, sound from the first tap, messages
// on screen, and a few read-outs for the browser test.
(function () {
  var statusEl = document.getElementById('status');
  var noticesEl = document.getElementById('notices');
  var canvas = document.getElementById('canvas');
  canvas.addEventListener('contextmenu', function (e) { e.preventDefault(); });
  // Long presses and double taps must not zoom, scroll or select anything. A notice's buttons
  // are left their touches: a cancelled touch makes no click (the page's CSS still keeps them
  // from scrolling or zooming).
  ['touchstart', 'touchmove', 'touchend', 'gesturestart', 'dblclick'].forEach(function (t) {
    document.addEventListener(t, function (e) {
      if (e.cancelable && !(e.target && e.target.closest && e.target.closest('#notices'))) e.preventDefault();
    }, {passive: false});
  });

  Module.canvas = canvas;
  // The safe-area insets (left, top, right, bottom) in CSS pixels: an element padded by them.
  var safe = document.createElement('div');
  safe.style.cssText = 'position: fixed; visibility: hidden; pointer-events: none; padding: ' +
      'env(safe-area-inset-top, 0) env(safe-area-inset-right, 0) env(safe-area-inset-bottom, 0) env(safe-area-inset-left, 0)';
  document.body.appendChild(safe);
  var insets = [0, 0, 0, 0];
  function readInsets() {
    var s = getComputedStyle(safe);
    insets = [s.paddingLeft, s.paddingTop, s.paddingRight, s.paddingBottom].map(function (v) { return parseFloat(v) || 0; });
  }
  readInsets();
  window.addEventListener('resize', readInsets);
  window.addEventListener('orientationchange', readInsets);
  Module.gfSafeInset = function (side) { return insets[side]; };
  Module.print = function (t) { console.log(t); };
  var errors = [];
  Module.printErr = function (t) {
    console.error(t);
    if (/^(glassfall: |error: )/.test(t)) { errors.push(t); if (errors.length > 20) errors.shift(); }
  };
  // A stopped run keeps its message: the data download reports on after it.
  Module.setStatus = function (t) { if (statusEl) statusEl.textContent = Module.gfStopped || t || ''; };

  function stop(message, code) {
    Module.gfStopped = message;
    Module.gfExitCode = code;
    Module.setStatus('');
    console.error(message);
  }
  // A page option or asset the game cannot take: the message names it, the code is the one
  // the command line would give (2), and the game does not start.
  function refuse(why) {
    stop('Glassfall: ' + why, 2);
    throw new Error('glassfall: ' + why);
  }

  // Short messages over the game, each with its buttons ([label, action]); returns the element.
  Module.gfNotices = [];
  function notice(text, buttons) {
    Module.gfNotices.push(text);
    console.log('glassfall: notice: ' + text);
    var el = document.createElement('div');
    el.className = 'notice';
    el.appendChild(document.createElement('span')).textContent = text;
    (buttons || [['OK', null]]).forEach(function (b) {
      var button = el.appendChild(document.createElement('button'));
      button.textContent = b[0];
      button.addEventListener('click', function (e) {
        e.stopPropagation();
        el.remove();
        if (b[1]) b[1]();
      });
    });
    noticesEl.appendChild(el);
    return el;
  }
  Module.gfNotice = notice;

  // ---- options ----
  // ?script=TEXT runs an automation script (one command a line), ?autoplay=1 the bot;
  // ?levels=N, ?seed=N, ?seconds=S, ?lang=CODE and ?verbose=1 as on the command line; ?assets=JSON adds
  // templates ({"Levels/Level_0.json": "..."}) looked up before the built-in ones, and so does
  // #assets=DATA, the same JSON deflated and in base64url, for layouts too big for an address;
  // ?posted=ID takes the same JSON posted to the local server (web/serve.mjs, POST /layouts);
  // #level=CODE plays a level's share code (the game decodes it and refuses a bad one).
  var KNOWN = ['script', 'autoplay', 'levels', 'seed', 'seconds', 'verbose', 'assets', 'posted', 'lang'];
  var q = new URLSearchParams(location.search);
  var seen = {};
  q.forEach(function (v, k) {
    if (KNOWN.indexOf(k) < 0) refuse('unknown option ?' + k + ' (the options are ?' + KNOWN.join(', ?') + ')');
    if (seen[k]) refuse('option ?' + k + ' is given twice');
    seen[k] = true;
  });
  var packedAssets = null, levelCode = null;
  if (location.hash.length > 1) {
    var h = new URLSearchParams(location.hash.substring(1));
    h.forEach(function (v, k) {
      if (k !== 'assets' && k !== 'level') refuse('unknown option #' + k + ' (the address fragment takes #assets and #level)');
      if ((k === 'assets' ? packedAssets : levelCode) !== null) refuse('option #' + k + ' is given twice');
      if (k === 'assets') packedAssets = v;
      else levelCode = v;
    });
    if (packedAssets !== null && q.has('assets')) refuse('layouts are given both as ?assets and #assets');
  }
  var posted = q.has('posted') ? q.get('posted') : null;
  if (posted !== null) {
    if (!/^[0-9a-f]{16}$/.test(posted)) refuse('?posted needs the id the server gave, got "' + posted + '"');
    if (q.has('assets') || packedAssets !== null) refuse('layouts are given both as ?posted and ' + (q.has('assets') ? '?assets' : '#assets'));
  }
  ['autoplay', 'verbose'].forEach(function (k) {
    if (q.has(k) && q.get(k) !== '0' && q.get(k) !== '1') refuse('?' + k + ' needs 0 or 1, got "' + q.get(k) + '"');
  });
  // A link with a script, the bot or extra layouts plays in a data folder of its own: no
  // address anyone sends can change or wipe the player's progress.
  var scripted = q.has('script') || q.get('autoplay') === '1' || q.has('assets') || packedAssets !== null || posted !== null;
  var dataDir = scripted ? '/data-scripted' : '/data';
  var args = ['--data-dir', dataDir];
  var files = {};
  if (q.has('script')) { files['/tmp/page-script.txt'] = q.get('script'); args.push('--script', '/tmp/page-script.txt'); }
  if (q.get('autoplay') === '1') args.push('--autoplay');
  ['levels', 'seed', 'seconds', 'lang'].forEach(function (k) { if (q.has(k)) args.push('--' + k, q.get(k)); });
  if (q.get('verbose') === '1') args.push('--verbose');
  if (levelCode !== null) args.push('--level', levelCode);

  function addAssets(text, from) {
    var extra;
    try { extra = JSON.parse(text); } catch (e) { refuse(from + ' is not JSON (' + e.message + ')'); }
    if (!extra || typeof extra !== 'object' || Array.isArray(extra)) refuse(from + ' is not a JSON object of files');
    Object.keys(extra).forEach(function (name) {
      // Relative paths of plain names only: nothing may land outside the extra folder.
      if (!/^[A-Za-z0-9_\-]+(\/[A-Za-z0-9_\-.]+)*$/.test(name) || name.split('/').indexOf('..') >= 0)
        refuse(from + ' names a bad path: ' + name);
      if (typeof extra[name] !== 'string') refuse(from + ': ' + name + ' is not a text');
      files['/page-assets/' + name] = extra[name];
    });
  }
  if (q.has('assets')) addAssets(q.get('assets'), '?assets');
  if (q.has('assets') || packedAssets !== null || posted !== null) args.push('--assets', '/page-assets');
  Module.arguments = args;

  function unpackAssets() {
    return Promise.resolve().then(function () {
      var b64 = packedAssets.replace(/-/g, '+').replace(/_/g, '/');
      var bytes = Uint8Array.from(atob(b64 + '==='.slice((b64.length + 3) % 4)), function (c) { return c.charCodeAt(0); });
      var stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate-raw'));
      return new Response(stream).text();
    }).then(function (text) { addAssets(text, '#assets'); }, function (e) {
      refuse('#assets is not deflated base64url (' + (e && e.message || e) + ')');
    });
  }

  function fetchPosted() {
    return fetch('layouts/' + posted, {cache: 'no-store'}).then(function (r) {
      if (!r.ok) throw new Error(r.status === 404 ? 'the server holds no such layouts (posted before it started?)' : 'HTTP ' + r.status);
      return r.text();
    }).then(function (text) { addAssets(text, '?posted'); }, function (e) {
      refuse('?posted: ' + (e && e.message || e));
    });
  }

  // ---- the data folder ----
  var idb = null, noIdb = '';
  try {
    idb = window.indexedDB;
    if (!idb) noIdb = 'this browser gives the page no IndexedDB';
  } catch (e) {
    noIdb = 'IndexedDB is refused (' + e.message + ')';
  }
  var journalKey = 'glassfall:journal:' + dataDir;
  var ls = null;
  try {
    ls = window.localStorage;
    ls.setItem('glassfall:probe', '1');
    ls.removeItem('glassfall:probe');
  } catch (e) {
    ls = null;
  }
  var saving = false;       // the data folder is the player's and reaches IndexedDB
  var yielded = false;      // another tab took the save over
  var KEEP_ASIDE = 3;       // copies of damaged saves kept, the newest
  var seenAside = {};

  function request(r) {
    return new Promise(function (resolve, reject) {
      r.onsuccess = function () { resolve(r.result); };
      r.onerror = function () { reject(r.error); };
    });
  }
  function openDb(name, version, upgrade) {
    var r = version ? idb.open(name, version) : idb.open(name);
    if (upgrade) r.onupgradeneeded = function () { upgrade(r.result); };
    r.onblocked = function () { console.error('glassfall: IndexedDB ' + name + ' waits for another tab'); };
    return request(r);
  }
  var FILE = 0o100000, DIR = 0o040000, KIND = 0o170000;
  // What is wrong with a record of the saved folder, or '' (the records IDBFS writes).
  function badRecord(key, v) {
    if (typeof key !== 'string' || (key !== dataDir && key.indexOf(dataDir + '/') !== 0) || key.split('/').indexOf('..') >= 0)
      return 'a record named ' + String(key).substring(0, 80);
    if (!v || typeof v !== 'object') return key + ' is not a record';
    var t = v.timestamp instanceof Date ? v.timestamp.getTime() : v.timestamp;
    if (typeof t !== 'number' || !isFinite(t)) return key + ' has no time';
    if (typeof v.mode !== 'number') return key + ' has no mode';
    if ((v.mode & KIND) === DIR) return '';
    if ((v.mode & KIND) !== FILE) return key + ' has mode ' + v.mode.toString(8);
    // An empty file is kept without contents.
    if (v.contents != null && !ArrayBuffer.isView(v.contents))
      return key + ' holds no bytes (' + Object.prototype.toString.call(v.contents).slice(8, -1) + ')';
    return '';
  }
  // A saved folder with a damaged record is copied whole to a database of its own (the newest
  // KEEP_ASIDE copies) and emptied, so the game starts afresh and overwrites nothing of it.
  function checkSaved() {
    return openDb(dataDir).then(function (db) {
      if (!db.objectStoreNames.contains('FILE_DATA')) { db.close(); return; }
      var records = [], why = '';
      return new Promise(function (resolve, reject) {
        var r = db.transaction(['FILE_DATA'], 'readonly').objectStore('FILE_DATA').openCursor();
        r.onerror = function () { reject(r.error); };
        r.onsuccess = function () {
          var c = r.result;
          if (!c) { resolve(); return; }
          records.push([c.key, c.value]);
          why = why || badRecord(c.key, c.value);
          c.continue();
        };
      }).then(function () {
        if (!why) { db.close(); return; }
        return keepAside(records, why).then(function () {
          var clear = db.transaction(['FILE_DATA'], 'readwrite');
          clear.objectStore('FILE_DATA').clear();
          return new Promise(function (resolve, reject) {
            clear.oncomplete = resolve;
            clear.onerror = function () { reject(clear.error); };
          });
        }).then(function () {
          db.close();
          console.error('glassfall: the saved game is damaged (' + why + '); kept aside in IndexedDB "' + dataDir + ' (kept aside)"');
          notice('Your saved game was damaged (' + why + '). A copy is kept aside; the game starts afresh.');
        }, function (e) { db.close(); throw e; });
      });
    });
  }
  function keepAside(records, why) {
    return openDb(dataDir + ' (kept aside)', 1, function (db) {
      db.createObjectStore('copies', {autoIncrement: true});
    }).then(function (db) {
      var tx = db.transaction(['copies'], 'readwrite');
      var store = tx.objectStore('copies');
      store.add({when: new Date(), why: why, records: records});
      var keys = store.getAllKeys();
      keys.onsuccess = function () {
        keys.result.slice(0, Math.max(0, keys.result.length - KEEP_ASIDE)).forEach(function (k) { store.delete(k); });
      };
      return new Promise(function (resolve, reject) {
        tx.oncomplete = function () { db.close(); resolve(); };
        tx.onerror = function () { db.close(); reject(tx.error); };
      });
    });
  }
  function load() {
    return new Promise(function (resolve, reject) {
      FS.mount(IDBFS, {}, dataDir);  // one IndexedDB database per folder
      FS.syncfs(true, function (err) { if (err) reject(err); else resolve(); });
    });
  }
  // Files the game moved aside itself (a store file it could not use): the newest kept.
  function asideFiles() {
    var names = [];
    try { names = FS.readdir(dataDir).filter(function (n) { return /\.(broken|stray)-/.test(n); }); } catch (e) {}
    return names.sort();
  }
  function checkAsideFiles() {
    var names = asideFiles(), fresh = names.filter(function (n) { return !seenAside[n]; });
    var groups = {};
    names.forEach(function (n) { var k = n.replace(/-\d{8}-\d{6}.*$/, ''); (groups[k] = groups[k] || []).push(n); });
    var removed = 0;
    Object.keys(groups).forEach(function (k) {
      groups[k].slice(0, Math.max(0, groups[k].length - KEEP_ASIDE)).forEach(function (n) { FS.unlink(dataDir + '/' + n); removed++; });
    });
    names.forEach(function (n) { seenAside[n] = true; });
    if (fresh.length) notice('Your saved game could not be read. A copy is kept aside (' + fresh.join(', ') + '); the game starts afresh.');
    if ((fresh.length || removed) && saving) Module.gfSync();
  }

  // The journal: the store's values (and the folder's small JSON files) in localStorage,
  // written synchronously after every store write and when the page is hidden, so a page
  // closed at any moment keeps what IndexedDB had no time to take.
  var journalOn = false;
  Module.gfJournals = 0;
  Module.gfJournal = function (prefs) {
    if (!journalOn || !saving) return;
    var entry = {v: 1, at: Date.now(), prefs: prefs, files: {}};
    try {
      FS.readdir(dataDir).forEach(function (n) {
        if (!/\.json$/.test(n) || /\.(broken|stray)-/.test(n)) return;
        var st = FS.stat(dataDir + '/' + n);
        if (FS.isFile(st.mode) && st.size < 1 << 20) entry.files[n] = FS.readFile(dataDir + '/' + n, {encoding: 'utf8'});
      });
      ls.setItem(journalKey, JSON.stringify(entry));
      Module.gfJournals++;
    } catch (e) {
      // An old journal must not win over newer files in IndexedDB.
      try { ls.removeItem(journalKey); } catch (e2) {}
      console.error('glassfall: cannot write the journal (' + e + ')');
    }
  };
  function replayJournal() {
    var text = ls.getItem(journalKey);
    if (text === null) return;
    var entry = null;
    try { entry = JSON.parse(text); } catch (e) {}
    var fine = entry && entry.v === 1 && typeof entry.prefs === 'string' && entry.files && typeof entry.files === 'object';
    if (fine) { try { fine = typeof JSON.parse(entry.prefs) === 'object'; } catch (e) { fine = false; } }
    if (fine) fine = Object.keys(entry.files).every(function (n) { return /^[A-Za-z0-9_\-]+\.json$/.test(n) && typeof entry.files[n] === 'string'; });
    if (!fine) {
      for (var i = KEEP_ASIDE - 1; i > 0; i--) {
        var older = ls.getItem(journalKey + ' (kept aside ' + (i - 1) + ')');
        if (older !== null) ls.setItem(journalKey + ' (kept aside ' + i + ')', older);
      }
      ls.setItem(journalKey + ' (kept aside 0)', text);
      ls.removeItem(journalKey);
      notice('The last moments of your game could not be read. A copy is kept aside.');
      return;
    }
    FS.mkdirTree('/tmp');
    FS.writeFile('/tmp/gf-journal-prefs.json', entry.prefs);
    Object.keys(entry.files).forEach(function (n) {
      var path = dataDir + '/' + n, have = null;
      try { have = FS.readFile(path, {encoding: 'utf8'}); } catch (e) {}
      if (have !== entry.files[n]) FS.writeFile(path, entry.files[n]);
    });
  }

  // ---- one tab owns the save ----
  var lockName = 'glassfall ' + dataDir;
  var channel = typeof BroadcastChannel === 'function' ? new BroadcastChannel('glassfall') : null;
  var release = null;
  function elsewhere(take) {
    notice('Glassfall is open in another tab.', [['Play here', take]]);
  }
  function ownSave() {
    if (!navigator.locks) return Promise.resolve();
    return new Promise(function (resolve) {
      function held(lock) {
        return new Promise(function (r) { release = r; resolve(); });
      }
      function takeOver() {
        if (channel) channel.postMessage({take: lockName});
        navigator.locks.request(lockName, held);
      }
      var taking = false;
      try {
        taking = sessionStorage.getItem('glassfall:take') === lockName;
        sessionStorage.removeItem('glassfall:take');
      } catch (e) {}
      if (taking) { takeOver(); return; }
      navigator.locks.request(lockName, {ifAvailable: true}, function (lock) {
        if (lock) return held(lock);
        // The page this tab is leaving (a reload, a new address) may hold it a moment longer:
        // wait a little for it before saying the game is open elsewhere.
        if (typeof AbortController !== 'function') return elsewhere(takeOver);
        var wait = new AbortController();
        var timer = setTimeout(function () { wait.abort(); elsewhere(takeOver); }, 2000);
        navigator.locks.request(lockName, {signal: wait.signal}, function (lock2) {
          clearTimeout(timer);
          return held(lock2);
        }).catch(function () {});
      });
    });
  }
  // Another tab takes over: everything is written (the journal at once), then the save is its.
  if (channel) channel.onmessage = function (e) {
    if (!e.data || e.data.take !== lockName || !release) return;
    flush();
    saving = false;
    yielded = true;
    if (Module.pauseMainLoop) Module.pauseMainLoop();
    var wait = setInterval(function () {
      if (Module.gfSyncBusy()) return;
      clearInterval(wait);
      release();
      release = null;
      elsewhere(function () {
        try { sessionStorage.setItem('glassfall:take', lockName); } catch (e2) {}
        location.reload();
      });
    }, 20);
  };

  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    Object.keys(files).forEach(function (path) {
      FS.mkdirTree(path.substring(0, path.lastIndexOf('/')));
      FS.writeFile(path, files[path]);
    });
    FS.mkdir(dataDir);
    addRunDependency('gf-data');
    var extra = packedAssets !== null ? unpackAssets() : posted !== null ? fetchPosted() : null;
    var ready = extra ? extra.then(function () {
      Object.keys(files).forEach(function (path) {
        FS.mkdirTree(path.substring(0, path.lastIndexOf('/')));
        FS.writeFile(path, files[path]);
      });
    }) : Promise.resolve();
    ready.then(function () {
      if (!idb) {
        notice('Progress will not be kept: ' + noIdb + '.');
        return;
      }
      return ownSave().then(checkSaved).then(function () { return load(); }).then(function () {
        saving = true;
        journalOn = !!ls;
        if (ls) replayJournal();
        asideFiles().forEach(function (n) { seenAside[n] = true; });
      }, function (e) {
        // Unreadable: nothing is written over it; the game plays from memory.
        console.error('glassfall: cannot read the saved game from IndexedDB (' + e + ')');
        notice('Your saved game cannot be read here (' + (e && e.message || e) + '): progress will not be kept.');
      });
    }).then(function () { removeRunDependency('gf-data'); }, function (e) {
      if (Module.gfExitCode === undefined) stop('Glassfall: ' + (e && e.message || e), 1);
    });
  });

  // Copies the data folder to IndexedDB; a copy asked for while one runs follows it.
  var syncing = false, again = false;
  Module.gfSaves = 0;
  Module.gfSyncRequests = 0;
  Module.gfSync = function () {
    if (!saving) return;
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
  function flush() { if (Module.calledRun && Module._gf_web_flush && saving) Module._gf_web_flush(); }
  document.addEventListener('visibilitychange', function () { if (document.hidden) flush(); });
  window.addEventListener('pagehide', flush);

  // ---- sound ----
  // A phone's browser lets sound start only inside an event it counts as the user's
  // (pointerup, click, touchend, keydown; not touchstart): every such event retries until the
  // context runs. A timer notes when it does.
  function resumeSound() {
    var a = Module.SDL2 && Module.SDL2.audioContext;
    if (a && a.state !== 'running') a.resume().catch(function () {});
  }
  ['pointerup', 'click', 'touchend', 'keydown', 'mouseup'].forEach(function (t) {
    document.addEventListener(t, resumeSound, {capture: true, passive: true});
  });
  var soundTimer = setInterval(function () {
    var a = Module.SDL2 && Module.SDL2.audioContext;
    if (!a || a.state !== 'running') return;
    Module.gfSoundAt = performance.now();
    console.log('glassfall: sound is running');
    clearInterval(soundTimer);
  }, 100);

  // ---- frames and the run's end ----
  Module.gfFrames = [];  // [ms inside the frame, ms since the last frame], the last 600
  Module.gfFrame = function (work, since) {
    if (Module.gfFirstFrame === undefined) {
      Module.gfFirstFrame = performance.now();  // since the page was asked for
      Module.setStatus('');
      console.log('glassfall: first frame');
      checkAsideFiles();
    }
    Module.gfFrames.push([work, since]);
    if (Module.gfFrames.length > 600) Module.gfFrames.shift();
  };
  Module.onAbort = function (what) { stop('Glassfall stopped: ' + what, 1); };
  Module.gfExited = function (code) {
    Module.gfExitCode = code;
    console.log('glassfall: the run ended with code ' + code);
    if (code !== 0) stop('Glassfall stopped: ' + (errors.length ? errors[errors.length - 1] : 'exit code ' + code), code);
  };

  // ---- the installed page ----
  if ('serviceWorker' in navigator && /^https?:$/.test(location.protocol)) {
    navigator.serviceWorker.register('sw.js').then(function (reg) {
      // A new build's worker waits until the page lets it in: offered once, whether it was
      // waiting already (installed while an earlier page was open) or installs now.
      var offered = false;
      function offer(next) {
        if (offered || !navigator.serviceWorker.controller) return;
        offered = true;
        notice('New version, tap to reload.', [['Reload', function () {
          flush();
          navigator.serviceWorker.addEventListener('controllerchange', function () { location.reload(); });
          next.postMessage('activate');
        }]]);
      }
      function track(next) {
        if (!next) return;
        if (next.state === 'installed') offer(next);
        else next.addEventListener('statechange', function () { if (next.state === 'installed') offer(next); });
      }
      if (reg.waiting) offer(reg.waiting);
      track(reg.installing);
      reg.addEventListener('updatefound', function () { track(reg.installing); });
    }, function (e) { console.log('glassfall: no offline copy (' + e + ')'); });
  }
})();
