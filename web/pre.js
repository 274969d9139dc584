// The page's side of the game (runs before the compiled game starts):
//  - the command line from the address's query: ?seed=7&rows=9&cols=9&autoplay=cross&set=Coins=5,
//    ?daily or ?daily=2026-12-24 for the maze of the day, ?rows=9&cols=9&maze=CODE from a share
//    link (also frames, log; other keys are ignored); a link the game cannot start with shows which
//    option is wrong and why, and a button that plays the default maze;
//  - the settings folder: the game's file store works on the in-memory folder /railflow, whose
//    files are copied from the browser's local storage at start and back after every save (the
//    folder is looked at only after the game wrote, renamed or removed a file in it);
//    a save made by the game in another tab is put in place so that this game merges it;
//  - the game's state for tests and tools: window.railflow.state() / stats() / cellPoints() /
//    controls() / openAddress(url), and with ?test in the address window.railflowState, refreshed twice a
//    second (a player's page does not pay for it);
//  - the game's sound: browsers start a page's audio only after a user's gesture, so the first
//    touch, click or key starts it (on every one until it runs), and it is suspended while the
//    page is hidden;
//  - the blend and scissor state of the game's WebGL context kept by the page, so that reading it
//    back (Dear ImGui does every frame) costs no wait for the GPU;
//  - loading and error messages in #status: the loading text is on the screen before the game
//    starts and takes it away (on a fast connection the game could be ready before the page's
//    first paint, which would then show no text at all);
//  - as a phone app: the service worker that keeps the game for offline play, the screen kept
//    awake while the game runs, and no long-press menu, selection or pinch zoom on the board.

(function () {
  'use strict';
  var DATA_DIR = '/railflow';
  var STORE_PREFIX = 'railflow/';
  var SKIPPED = /^(settings\.lock|.*\.tmp|.*\.incoming)$/;
  var statusElement = document.getElementById('status');
  var lastErrors = [];

  function setStatus(text) {
    if (statusElement) statusElement.textContent = text || '';
  }

  // The command line, from the address. Each of the game's options may be given once (--set
  // once per key: it is a list). No value the game takes is long: longer ones are refused before
  // they reach it.
  var WITH_VALUE = new Set(['seed', 'rows', 'cols', 'frames', 'set', 'log', 'maze']);
  var JOINED = new Set(['autoplay', 'daily']);  // --autoplay[=MODE], --daily[=YYYY-MM-DD]
  var MAX_VALUE_LENGTH = 1000;
  var DEFAULT_ARGS = ['--data-dir', DATA_DIR];

  function isGameOption(key) {
    return WITH_VALUE.has(key) || JOINED.has(key);
  }

  // {args, problem}: the game's arguments, or the first fault the page itself finds as
  // {names: [option], reason}.
  function readAddress(search) {
    var args = [];
    var given = new Set();
    var problem = null;
    new URLSearchParams(search).forEach(function (value, key) {
      if (problem || !isGameOption(key)) return;
      var once = key === 'set' ? 'set ' + value.split('=')[0] : key;
      if (given.has(once)) {
        problem = { names: [key], reason: key === 'set' ? 'sets the same key more than once' : 'given more than once' };
      } else if (value.length > MAX_VALUE_LENGTH) {
        problem = { names: [key], reason: value.length + ' characters long (at most ' + MAX_VALUE_LENGTH + ')' };
      } else if (WITH_VALUE.has(key)) {
        args.push('--' + key, value);
      } else {
        args.push(value ? '--' + key + '=' + value : '--' + key);
      }
      given.add(once);
    });
    return { args: args.concat(DEFAULT_ARGS), problem: problem };
  }

  // The game's own verdict on the arguments (its command-line parser), as {names, reason}, or
  // null when the game would start.
  function gameProblem(args) {
    args.forEach(function (arg) {
      ccall('railflow_page_argument', null, ['string'], [encodeURIComponent(arg)]);
    });
    var message = ccall('railflow_page_arguments_problem', 'string', [], []);
    if (!message) return null;
    var named = /^railflow: (--[\w-]+(?:\/--[\w-]+)*): ([\s\S]*)$/.exec(message);
    if (!named) return { names: [], reason: message };
    return { names: named[1].split('/').map(function (flag) { return flag.slice(2); }), reason: named[2] };
  }

  // The address without the game's options (other keys stay), for the default maze.
  function addressWithoutGameOptions() {
    var url = new URL(window.location.href);
    Array.from(url.searchParams.keys()).filter(isGameOption).forEach(function (key) {
      url.searchParams.delete(key);
    });
    return url.href;
  }

  // Whether the page was hidden before it first painted (its visibility from the navigation on,
  // where the browser keeps it).
  var hiddenBeforePaint = document.visibilityState === 'hidden' ||
    (typeof performance.getEntriesByType === 'function' &&
     performance.getEntriesByType('visibility-state').some(function (entry) { return entry.name === 'hidden'; }));
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden' &&
        performance.getEntriesByName('first-contentful-paint', 'paint').length === 0) {
      hiddenBeforePaint = true;
    }
  });

  var address = readAddress(window.location.search);
  var testing = new URLSearchParams(window.location.search).has('test');

  // Files as strings of byte values (local storage holds strings; damaged files may hold any
  // bytes).
  function bytesToString(bytes) {
    var parts = [];
    for (var i = 0; i < bytes.length; i += 8192) {
      parts.push(String.fromCharCode.apply(null, bytes.subarray(i, i + 8192)));
    }
    return parts.join('');
  }
  function stringToBytes(text) {
    var bytes = new Uint8Array(text.length);
    for (var i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i) & 0xff;
    return bytes;
  }

  var store = null;
  try {
    store = window.localStorage;
    store.setItem(STORE_PREFIX + '.probe', '1');
    store.removeItem(STORE_PREFIX + '.probe');
  } catch (error) {
    store = null;
    console.warn('railflow: no local storage (' + error + '): settings last until the page closes');
  }

  var mirrored = {};  // file name -> text last copied to or from local storage
  var seen = {};      // file name -> identity of the version last looked at

  function validName(name) {
    return /^[A-Za-z0-9._-]+$/.test(name) && !SKIPPED.test(name) && name !== '.' && name !== '..';
  }

  function loadFolder() {
    FS.mkdirTree(DATA_DIR);
    if (!store) return;
    for (var i = 0; i < store.length; i++) {
      var key = store.key(i);
      if (!key || key.indexOf(STORE_PREFIX) !== 0) continue;
      var name = key.slice(STORE_PREFIX.length);
      if (!validName(name)) continue;
      var text = store.getItem(key);
      if (text === null) continue;
      FS.writeFile(DATA_DIR + '/' + name, stringToBytes(text));
      mirrored[name] = text;
    }
  }

  // Copies every file of the folder that changed to local storage. Cheap when nothing changed.
  function syncFolder() {
    if (!store || typeof FS === 'undefined') return;
    var names;
    try {
      names = FS.readdir(DATA_DIR);
    } catch (error) {
      return;
    }
    for (var i = 0; i < names.length; i++) {
      var name = names[i];
      if (!validName(name)) continue;
      var path = DATA_DIR + '/' + name;
      var stat;
      try {
        stat = FS.stat(path);
      } catch (error) {
        continue;
      }
      if (!FS.isFile(stat.mode)) continue;
      var id = stat.ino + ':' + stat.size + ':' + new Date(stat.mtime).getTime();
      if (seen[name] === id) continue;
      seen[name] = id;
      var text = bytesToString(FS.readFile(path));
      if (mirrored[name] === text) continue;
      try {
        store.setItem(STORE_PREFIX + name, text);
        mirrored[name] = text;
      } catch (error) {
        console.warn('railflow: cannot keep ' + name + ' in local storage: ' + error);
      }
    }
  }

  // Whether the game changed the folder since it was last copied: the file system's writes,
  // renames and removals there mark it, so that a frame in which nothing was saved costs nothing.
  var folderChanged = false;
  function inFolder(path) {
    return typeof path === 'string' && (path === DATA_DIR || path.indexOf(DATA_DIR + '/') === 0);
  }
  // The paths each watched call of the file system changes.
  var CHANGED_PATHS = {
    write: function (stream) { return [stream && stream.path]; },
    rename: function (from, to) { return [from, to]; },
    unlink: function (path) { return [path]; },
    truncate: function (path) { return [path]; },
    ftruncate: function (fd) {
      var stream = FS.getStream(fd);
      return [stream && stream.path];
    },
  };
  function watchFolder() {
    Object.keys(CHANGED_PATHS).forEach(function (name) {
      var original = FS[name];
      if (typeof original !== 'function') return;
      FS[name] = function () {
        if (CHANGED_PATHS[name].apply(null, arguments).some(inFolder)) folderChanged = true;
        return original.apply(this, arguments);
      };
    });
  }
  // Called by the game after every frame.
  Module.railflowSyncFiles = function () {
    if (!folderChanged) return;
    folderChanged = false;
    syncFolder();
  };

  // Another tab's game saved: put its file in place the way a save does (a new file renamed
  // over the old one), so that this game's store sees a new file, re-reads it and merges.
  // The level record (levels.txt) is taken the same way: this game appends its next level to
  // what the other tab wrote.
  var SHARED_FILES = ['settings.txt', 'levels.txt'];
  window.addEventListener('storage', function (event) {
    if (!event.key || event.key.indexOf(STORE_PREFIX) !== 0 || event.newValue === null) return;
    var name = event.key.slice(STORE_PREFIX.length);
    if (SHARED_FILES.indexOf(name) < 0) return;
    if (typeof FS === 'undefined' || mirrored[name] === event.newValue) return;
    try {
      var incoming = DATA_DIR + '/' + name + '.incoming';
      FS.writeFile(incoming, stringToBytes(event.newValue));
      FS.rename(incoming, DATA_DIR + '/' + name);
      mirrored[name] = event.newValue;
    } catch (error) {
      console.warn('railflow: cannot take the ' + name + ' saved in another tab: ' + error);
    }
  });
  window.addEventListener('pagehide', syncFolder);
  document.addEventListener('visibilitychange', syncFolder);

  function readState() {
    if (!Module._railflow_state_json) return null;
    var pointer = Module._railflow_state_json();
    return pointer ? JSON.parse(UTF8ToString(pointer)) : null;
  }
  function readControls() {
    if (!Module._railflow_controls) return null;
    var pointer = Module._railflow_controls();
    return pointer ? JSON.parse(UTF8ToString(pointer)) : null;
  }
  function readStats() {
    if (!Module._railflow_stats_json) return null;
    var pointer = Module._railflow_stats_json();
    return pointer ? JSON.parse(UTF8ToString(pointer)) : null;
  }
  function readCellPoints() {
    if (!Module._railflow_cell_points) return null;
    var pointer = Module._railflow_cell_points();
    return pointer ? JSON.parse(UTF8ToString(pointer)) : null;
  }

  // The page starts the game itself, once the address has been checked.
  Module.noInitialRun = true;

  // Whether the browser gives no WebGL 2 context: asked only once the game could not start, so
  // that a start makes no second context.
  function webgl2Refused() {
    return typeof WebGL2RenderingContext === 'undefined' || !document.createElement('canvas').getContext('webgl2');
  }

  function startGame(args) {
    callMain(args);
    gameStarted = true;
    keepScreenAwake();
    if (readState()) return;
    setStatus(webgl2Refused() ? 'Railflow needs WebGL 2, which this browser does not offer.'
                              : 'Railflow stopped.\n' + lastErrors.join('\n'));
  }

  // The reason shown as text only: the game's refusal quotes the value escaped and cut.
  function showAddressProblem(problem) {
    var panel = document.getElementById('address-problem');
    var names = problem.names.length ? problem.names.join(' and ') : 'address';
    document.getElementById('address-problem-names').textContent = names;
    document.getElementById('address-problem-verb').textContent =
      problem.names.length > 1 ? ' are wrong:' : ' is wrong:';
    document.getElementById('address-problem-reason').textContent = problem.reason;
    var play = document.getElementById('address-problem-play');
    play.onclick = function () {
      panel.hidden = true;
      window.history.replaceState(null, '', addressWithoutGameOptions());
      startGame(DEFAULT_ARGS);
    };
    panel.hidden = false;
    play.focus();
  }

  // The screen stays on while the game runs: the browser drops the lock whenever the page is
  // hidden, so it is asked for again each time the page is shown. Browsers without the Screen
  // Wake Lock API, or that refuse it, let the screen dim as usual.
  var wakeLock = null;
  var gameStarted = false;
  function keepScreenAwake() {
    if (!gameStarted || !navigator.wakeLock || document.visibilityState !== 'visible') return;
    if (wakeLock && !wakeLock.released) return;
    wakeLock = { released: false };  // one request at a time
    navigator.wakeLock.request('screen').then(function (lock) {
      wakeLock = lock;
    }, function (error) {
      wakeLock = null;
      console.warn('railflow: the screen may dim: ' + error);
    });
  }
  document.addEventListener('visibilitychange', keepScreenAwake);

  // The game's audio runs in SDL's AudioContext. A browser lets a page start it only inside a
  // gesture that counts as the user's activation: a touch's end, a click, a key, not the
  // touchstart that emscripten's own resume listens to once. While the page is hidden the
  // context is suspended, and resumed when it is shown again.
  function audioContext() {
    return Module.SDL2 && Module.SDL2.audioContext;
  }
  var audioHeldForHiddenPage = false;
  function startAudio() {
    var context = audioContext();
    if (!context || context.state !== 'suspended' || document.visibilityState !== 'visible') return;
    context.resume().catch(function (error) {
      console.warn('railflow: no sound yet: ' + error);
    });
  }
  ['touchend', 'pointerup', 'mousedown', 'keydown', 'click'].forEach(function (type) {
    document.addEventListener(type, startAudio, { capture: true, passive: true });
  });
  document.addEventListener('visibilitychange', function () {
    var context = audioContext();
    if (!context) return;
    if (document.visibilityState === 'hidden') {
      audioHeldForHiddenPage = context.state === 'running';
      if (audioHeldForHiddenPage) context.suspend();
    } else if (audioHeldForHiddenPage) {
      audioHeldForHiddenPage = false;
      context.resume();
    }
  });

  // Offline play: the worker caches the game on the first visit (secure pages only).
  function registerServiceWorker() {
    if (!('serviceWorker' in navigator)) return;
    navigator.serviceWorker.register('service-worker.js').catch(function (error) {
      console.warn('railflow: no offline play: ' + error);
    });
  }
  if (document.readyState === 'complete') {
    registerServiceWorker();
  } else {
    window.addEventListener('load', registerServiceWorker);
  }

  // WebGL answers a query of the blend or scissor state only after a round trip to the GPU
  // process, which first finishes all the drawing queued before it (a tenth of a millisecond
  // when idle, a whole frame's drawing in software). Dear ImGui reads them every frame to put them
  // back after drawing; the page keeps them as they are set and answers from its copy.
  function keepSlowState(gl) {
    var getParameter = gl.getParameter;
    var known = {};
    function readState() {  // at the start, and when a lost context comes back reset
      [gl.BLEND_SRC_RGB, gl.BLEND_DST_RGB, gl.BLEND_SRC_ALPHA, gl.BLEND_DST_ALPHA,
       gl.BLEND_EQUATION_RGB, gl.BLEND_EQUATION_ALPHA, gl.SCISSOR_BOX].forEach(function (name) {
        known[name] = getParameter.call(gl, name);
      });
    }
    readState();
    gl.canvas.addEventListener('webglcontextrestored', readState);
    function after(method, keep) {
      var original = gl[method];
      gl[method] = function () {
        original.apply(gl, arguments);
        keep.apply(null, arguments);
      };
    }
    function blend(sourceRgb, destinationRgb, sourceAlpha, destinationAlpha) {
      known[gl.BLEND_SRC_RGB] = sourceRgb;
      known[gl.BLEND_DST_RGB] = destinationRgb;
      known[gl.BLEND_SRC_ALPHA] = sourceAlpha;
      known[gl.BLEND_DST_ALPHA] = destinationAlpha;
    }
    function equation(rgb, alpha) {
      known[gl.BLEND_EQUATION_RGB] = rgb;
      known[gl.BLEND_EQUATION_ALPHA] = alpha;
    }
    after('blendFunc', function (source, destination) { blend(source, destination, source, destination); });
    after('blendFuncSeparate', blend);
    after('blendEquation', function (mode) { equation(mode, mode); });
    after('blendEquationSeparate', equation);
    after('scissor', function (x, y, width, height) {
      if (width >= 0 && height >= 0) known[gl.SCISSOR_BOX] = new Int32Array([x, y, width, height]);
    });
    gl.getParameter = function (name) {
      if (!Object.prototype.hasOwnProperty.call(known, name)) return getParameter.call(gl, name);
      var value = known[name];
      return value instanceof Int32Array ? new Int32Array(value) : value;
    };
  }

  // A finger on the board draws rails: no long-press menu, no text selection, no pinch zoom.
  Module.canvas = document.getElementById('canvas');
  var getContext = Module.canvas.getContext;
  Module.canvas.getContext = function (type) {
    var gl = getContext.apply(this, arguments);
    if (gl && type === 'webgl2' && !gl.railflowKeepsSlowState) {
      keepSlowState(gl);
      gl.railflowKeepsSlowState = true;
    }
    return gl;
  };
  Module.canvas.addEventListener('contextmenu', function (event) { event.preventDefault(); });
  Module.canvas.addEventListener('selectstart', function (event) { event.preventDefault(); });
  Module.canvas.addEventListener('touchstart', keepScreenAwake, { passive: true });
  document.addEventListener('gesturestart', function (event) { event.preventDefault(); });
  Module.canvas.addEventListener('webglcontextlost', function (event) {
    event.preventDefault();
    setStatus('The graphics context was lost: reload the page.');
  });
  Module.print = function (text) { console.log(text); };
  Module.printErr = function (text) {
    console.error(text);
    lastErrors.push(text);
    if (lastErrors.length > 5) lastErrors.shift();
  };
  Module.setStatus = function (text) {
    // emscripten reports downloads as "Downloading data... (done/total)".
    var m = /\((\d+(\.\d+)?)\/(\d+)\)/.exec(text || '');
    if (m) {
      setStatus('Loading Railflow… ' + Math.round((100 * Number(m[1])) / Number(m[3])) + '%');
    } else if (text) {
      setStatus('Loading Railflow…');
    }
  };
  Module.preRun = (Module.preRun || []).concat([loadFolder, watchFolder]);
  // Calls `then` once, when the page's first contentful paint (the loading text) is on the
  // screen: at once where it is already or the browser does not report paints. A page hidden
  // before its first paint (opened in the background) gets no paint reported, so there it is
  // the first frame after the page is shown.
  function afterFirstPaint(then) {
    var called = false;
    var once = function () {
      if (called) return;
      called = true;
      then();
    };
    var painted = function () {
      return performance.getEntriesByName('first-contentful-paint', 'paint').length > 0;
    };
    var paintsReported = typeof PerformanceObserver === 'function' &&
      (PerformanceObserver.supportedEntryTypes || []).indexOf('paint') >= 0;
    if (!paintsReported || painted()) {
      once();
      return;
    }
    var observer = new PerformanceObserver(function () {
      if (!painted()) return;
      observer.disconnect();
      once();
    });
    observer.observe({ type: 'paint' });
    var whenShown = function () {
      if (called || !hiddenBeforePaint || document.visibilityState !== 'visible') return;
      window.requestAnimationFrame(function () { setTimeout(once, 0); });
    };
    document.addEventListener('visibilitychange', whenShown);
    whenShown();
  }

  function onGameReady() {
    setStatus('');
    window.railflow = {
      state: readState,
      stats: readStats,
      cellPoints: readCellPoints,
      controls: readControls,
      syncSettings: syncFolder,
      // The link button's path: true when the address was handed to the browser.
      openAddress: function (url) { return ccall('railflow_open_address', 'number', ['string'], [url]) === 1; },
    };
    var refresh = function () {
      try {
        window.railflowState = readState();
      } catch (error) {
        console.warn('railflow: state: ' + error);
      }
    };
    if (testing) {
      refresh();
      setInterval(refresh, 500);
    }
    var problem = address.problem || gameProblem(address.args);
    if (problem) {
      showAddressProblem(problem);
    } else {
      startGame(address.args);
    }
  }
  Module.onRuntimeInitialized = function () {
    afterFirstPaint(onGameReady);
  };
  Module.onExit = function (status) {
    syncFolder();
    if (status !== 0) setStatus('Railflow stopped.\n' + lastErrors.join('\n'));
  };
  Module.onAbort = function (what) {
    setStatus('Railflow stopped: ' + what + '\n' + lastErrors.join('\n'));
  };
})();
