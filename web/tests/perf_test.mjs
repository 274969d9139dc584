// What the game page costs a phone, measured in headless Chromium at 390 x 844 CSS pixels, at
// density 3 and at density 1, each on a first visit:
//  - PRINTED: the bytes transferred, the page's files compressed with brotli and gzip, the time
//    from navigation to the first frame that put a picture on the canvas and to its presentation,
//    the work of the animation frame (wasm and JavaScript: median and 95th percentile), the main
//    thread's whole time per frame as the page measures it (with the browser's work after the
//    frame and the picture drawn after that), the interval between frames, and the long tasks
//    (over 50 ms) of the main thread with the time they blocked it (each one's time past 50 ms), from
//    the navigation to the first frame and during the measured play: in software WebGL a frame's
//    drawing is waited for on the main thread, so on a loaded machine they say more about the
//    machine than the page, and are not checked;
//  - CHECKED (only what does not depend on the machine's speed): the page's files together stay
//    under the size bound with brotli, the server sends them compressed, a first visit
//    downloads the game's code and data once (the service worker keeps the copies the page loaded, checked with
//    the server, and a copy the browser has is answered "not modified"), the canvas has at most
//    two pixels per CSS pixel and no smoothed edges above 1.5, the test-only work (the state as
//    JSON twice a second, the settings folder scanned every frame) runs only with ?test in the
//    address, the loading text is on the screen before the game takes it away (the page's
//    largest contentful paint: a canvas is none) even when the page's first paint comes late,
//    and a page opened in the background starts its game once shown, the page makes one WebGL
//    context (a browser that refuses it is told the game needs WebGL 2), a frame reads back no WebGL state that makes it wait for the GPU (the blend and
//    scissor state: the page answers from its own copy, which matches WebGL's), above density
//    1.5 no animation frame draws the board or the controls (they are drawn after it, and a later
//    frame shows the picture once the GPU has finished it), a frame whose HUD is unchanged makes
//    no vertex array and uploads nothing for it, and a hidden page draws nothing and its game's
//    clock stands still.
//
//   node web/tests/perf_test.mjs DIST_FOLDER
//
// Closes with "performance: N passed, N failed".
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';
import { check, finish, pageFolderArgs, runToTheEnd, sleep, startBrowser, waitFor } from './support.mjs';

const { dist } = pageFolderArgs('perf_test.mjs');

const SIZE_BOUND_KB = 350;  // brotli, every file the page loads
const FRAMES_MEASURED = 120;
const FRAMES_SKIPPED = 30;  // start-up frames left out of the frame figures

const kb = (bytes) => `${(bytes / 1024).toFixed(1)} KB`;
const ms = (value) => `${value.toFixed(2)} ms`;

function percentile(values, fraction) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(fraction * sorted.length))];
}

// Times every animation frame callback: when it started and how long it ran (the game's frame:
// events, the step, the drawing handed to WebGL), in ms from the navigation's start.
function timeAnimationFrames() {
  window.railflowFrameTimes = [];
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) =>
    request((timestamp) => {
      const start = performance.now();
      try {
        callback(timestamp);
      } finally {
        window.railflowFrameTimes.push([start, performance.now() - start]);
      }
    });
}

// When the first picture was put on the canvas (drawn on it, or copied onto it from a picture
// drawn off it), in ms from the navigation's start.
function watchFirstPicture() {
  const context = WebGL2RenderingContext.prototype;
  const onCanvas = new WeakMap();
  const bindFramebuffer = context.bindFramebuffer;
  context.bindFramebuffer = function (target, framebuffer) {
    if (target !== this.READ_FRAMEBUFFER) onCanvas.set(this, framebuffer === null);
    return bindFramebuffer.call(this, target, framebuffer);
  };
  for (const name of ['drawArrays', 'drawElements', 'drawArraysInstanced', 'drawElementsInstanced', 'blitFramebuffer']) {
    const original = context[name];
    context[name] = function (...args) {
      if (window.railflowFirstPicture === undefined && onCanvas.get(this) !== false) {
        window.railflowFirstPicture = performance.now();
      }
      return original.apply(this, args);
    };
  }
}

// Every long task of the main thread, from the navigation on: [start, duration] in ms.
function watchLongTasks() {
  window.railflowLongTasks = [];
  new PerformanceObserver((list) => {
    for (const task of list.getEntries()) window.railflowLongTasks.push([task.startTime, task.duration]);
  }).observe({ type: 'longtask', buffered: true });
}

const LONG_TASK_MS = 50;

// How many long tasks started in [from, to) and how long they blocked the main thread.
function longTasksBetween(tasks, from, to) {
  const within = tasks.filter(([start]) => start >= from && start < to);
  const blocking = within.reduce((sum, [, took]) => sum + took - LONG_TASK_MS, 0);
  const longest = within.reduce((most, [, took]) => Math.max(most, took), 0);
  return `${within.length} (blocking ${ms(blocking)}, longest ${ms(longest)})`;
}

// Every viewport set on the canvas itself (not on a texture drawn into) that does not cover
// exactly its pixels: the board and the texts must be drawn at the density the page chose.
function watchViewports() {
  window.railflowWrongViewports = [];
  const context = WebGL2RenderingContext.prototype;
  const bindFramebuffer = context.bindFramebuffer;
  const viewport = context.viewport;
  context.bindFramebuffer = function (target, framebuffer) {
    if (target !== this.READ_FRAMEBUFFER) this.railflowOnCanvas = framebuffer === null;
    return bindFramebuffer.call(this, target, framebuffer);
  };
  context.viewport = function (x, y, width, height) {
    const onCanvas = this.railflowOnCanvas !== false;
    if (onCanvas && (x !== 0 || y !== 0 || width !== this.drawingBufferWidth || height !== this.drawingBufferHeight)) {
      if (window.railflowWrongViewports.length < 5) {
        window.railflowWrongViewports.push([x, y, width, height, this.drawingBufferWidth, this.drawingBufferHeight]);
      }
    }
    return viewport.call(this, x, y, width, height);
  };
}

// The WebGL state whose query waits for the GPU process, counted as asked of WebGL itself.
const SLOW_STATE = ['BLEND_SRC_RGB', 'BLEND_DST_RGB', 'BLEND_SRC_ALPHA', 'BLEND_DST_ALPHA',
                    'BLEND_EQUATION_RGB', 'BLEND_EQUATION_ALPHA', 'SCISSOR_BOX'];
function countSlowQueries(names) {
  window.railflowSlowQueries = 0;
  const context = WebGL2RenderingContext.prototype;
  const getParameter = context.getParameter;
  const slow = new Set(names.map((name) => WebGL2RenderingContext[name]));
  window.railflowWebGLParameter = getParameter;
  context.getParameter = function (name) {
    if (slow.has(name)) window.railflowSlowQueries++;
    return getParameter.call(this, name);
  };
}

// Where the page draws: the draw calls made inside animation frame callbacks and outside them,
// the pictures copied onto the canvas (blits to the default framebuffer), and those copied before
// WebGL reported the last fence made before them signalled (the GPU not yet done with it).
function watchWhereDrawn() {
  const seen = { inFrame: false, drawsInFrames: 0, drawsOutside: 0, shown: 0, shownUnfinished: 0 };
  window.railflowDrawing = seen;
  let finished = false;
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => request((timestamp) => {
    seen.inFrame = true;
    try {
      callback(timestamp);
    } finally {
      seen.inFrame = false;
    }
  });
  const context = WebGL2RenderingContext.prototype;
  for (const name of ['drawArrays', 'drawElements', 'drawArraysInstanced', 'drawElementsInstanced', 'drawRangeElements']) {
    const draw = context[name];
    context[name] = function (...args) {
      if (seen.inFrame) seen.drawsInFrames++;
      else seen.drawsOutside++;
      return draw.apply(this, args);
    };
  }
  const bindFramebuffer = context.bindFramebuffer;
  context.bindFramebuffer = function (target, framebuffer) {
    if (target !== this.READ_FRAMEBUFFER) this.railflowDrawsOnCanvas = framebuffer === null;
    return bindFramebuffer.call(this, target, framebuffer);
  };
  const fenceSync = context.fenceSync;
  context.fenceSync = function (...args) {
    finished = false;
    return fenceSync.apply(this, args);
  };
  const clientWaitSync = context.clientWaitSync;
  context.clientWaitSync = function (...args) {
    const status = clientWaitSync.apply(this, args);
    if (status === this.ALREADY_SIGNALED || status === this.CONDITION_SATISFIED) finished = true;
    return status;
  };
  const blitFramebuffer = context.blitFramebuffer;
  context.blitFramebuffer = function (...args) {
    if (this.railflowDrawsOnCanvas !== false) {
      seen.shown++;
      if (!finished) seen.shownUnfinished++;
    }
    return blitFramebuffer.apply(this, args);
  };
}

// The HUD's buffer work: vertex arrays made and dropped, and buffer updates (the board's drawing
// replaces whole buffers, the HUD updates its own).
function countHudBufferWork() {
  const seen = { vertexArraysMade: 0, vertexArraysDropped: 0, bufferUpdates: 0 };
  window.railflowHudWork = seen;
  const context = WebGL2RenderingContext.prototype;
  const count = (name, key) => {
    const original = context[name];
    context[name] = function (...args) {
      seen[key]++;
      return original.apply(this, args);
    };
  };
  count('createVertexArray', 'vertexArraysMade');
  count('deleteVertexArray', 'vertexArraysDropped');
  count('bufferSubData', 'bufferUpdates');
}

const frameCount = (page) => page.evaluate(() => window.railflowFrameTimes.length);

async function waitForFrames(page, count, timeoutMs) {
  const until = Date.now() + timeoutMs;
  while ((await frameCount(page)) < count && Date.now() < until) await sleep(100);
  return frameCount(page);
}

// The page's files as loaded, each compressed as a server that precompresses them would.
function compressedSizes(paths) {
  let brotli = 0;
  let gzip = 0;
  let raw = 0;
  for (const path of paths) {
    const file = join(dist, path);
    if (!existsSync(file)) continue;
    const body = readFileSync(file);
    raw += body.length;
    brotli += brotliCompressSync(body, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
    gzip += gzipSync(body, { level: 9 }).length;
  }
  return { raw, brotli, gzip };
}

async function measure(browser, server, density) {
  const context = await browser.newContext({
    viewport: { width: 390, height: 844 },
    deviceScaleFactor: density,
    hasTouch: true,
    isMobile: true,
  });
  await context.addInitScript(timeAnimationFrames);
  await context.addInitScript(watchViewports);
  await context.addInitScript(watchLongTasks);
  await context.addInitScript(watchFirstPicture);
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  const cdp = await context.newCDPSession(page);
  await cdp.send('Network.enable');
  let transferred = 0;
  cdp.on('Network.loadingFinished', (event) => { transferred += event.encodedDataLength; });
  const encodings = {};
  const loaded = new Set();
  page.on('response', async (response) => {
    const path = new URL(response.url()).pathname.slice(1);
    loaded.add(path);
    encodings[path] = (await response.allHeaders())['content-encoding'] || 'none';
  });

  await page.goto(`${server.url}railflow.html?seed=7`);
  const frames = await waitForFrames(page, FRAMES_SKIPPED + FRAMES_MEASURED + 1, 120000);
  const times = await page.evaluate(() => window.railflowFrameTimes);
  const firstPicture = await page.evaluate(() => window.railflowFirstPicture);
  // The frame that put the first picture on the canvas, and the one after it (it was presented).
  const drawnIn = times.findIndex(([start, took]) => firstPicture >= start && firstPicture <= start + took);
  const measured = times.slice(FRAMES_SKIPPED, FRAMES_SKIPPED + FRAMES_MEASURED + 1);
  const work = measured.map(([, took]) => took);
  const intervals = measured.slice(1).map(([start], i) => start - measured[i][0]);
  const sizes = compressedSizes([...loaded]);
  const view = await page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    const gl = canvas.getContext('webgl2');
    return { width: canvas.width, height: canvas.height, antialias: gl.getContextAttributes().antialias,
             wrongViewports: window.railflowWrongViewports };
  });
  const longTasks = await page.evaluate(() => window.railflowLongTasks);
  // The main thread's whole time per frame as the page measures it (the frame's callback, the
  // browser's work after it, and the picture drawn after that): sampled, a frame at a time.
  const busy = [];
  for (let i = 0; i < 20; i++) {
    busy.push(await page.evaluate(() => Module._railflow_frame_busy_ms()));
    await sleep(100);
  }

  console.log(`-- density ${density}: ${[...loaded].sort().join(', ')}`);
  console.log(`   transferred ${kb(transferred)}; the files ${kb(sizes.raw)}, brotli ${kb(sizes.brotli)}, ` +
              `gzip ${kb(sizes.gzip)}`);
  if (drawnIn >= 0 && drawnIn + 1 < times.length) {
    // Drawn: the callback of the frame that put the first picture on the canvas returned;
    // presented: the browser began the next frame, so the picture was put on the screen.
    console.log(`   navigation to the first frame drawn ${ms(times[drawnIn][0] + times[drawnIn][1])}, ` +
                `presented ${ms(times[drawnIn + 1][0])} (frame ${drawnIn + 1})`);
  }
  if (work.length > 1) {
    console.log(`   frame work median ${ms(percentile(work, 0.5))}, p95 ${ms(percentile(work, 0.95))}; ` +
                `frame interval median ${ms(percentile(intervals, 0.5))}, p95 ${ms(percentile(intervals, 0.95))}`);
  }
  console.log(`   main thread per frame, with the browser's work and the drawing after the frame: ` +
              `median ${ms(percentile(busy, 0.5))}, p95 ${ms(percentile(busy, 0.95))} (20 samples)`);
  console.log(`   canvas ${view.width} x ${view.height}, smoothed edges ${view.antialias}`);
  if (times.length > 1 && measured.length > 1) {
    const playFrom = measured[0][0];
    const playTo = measured[measured.length - 1][0];
    const presented = drawnIn >= 0 && drawnIn + 1 < times.length ? times[drawnIn + 1][0] : times[1][0];
    console.log(`   long tasks to the first frame presented ${longTasksBetween(longTasks, 0, presented)}; ` +
                `during ${((playTo - playFrom) / 1000).toFixed(1)} s of play ${longTasksBetween(longTasks, playFrom, playTo)}`);
  }

  check(`density ${density}: the page plays frames`, frames > FRAMES_SKIPPED + FRAMES_MEASURED,
        `${frames} frames; ${problems.join('; ')}`);
  check(`density ${density}: the board and the texts are drawn over exactly the canvas's pixels`,
        view.wrongViewports.length === 0, JSON.stringify(view.wrongViewports));
  await context.close();
  return { density, sizes, encodings, view };
}

// The work only tools and tests need, with and without ?test in the address.
async function checkTestWork(browser, server) {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 } });
  await context.addInitScript(timeAnimationFrames);
  const page = await context.newPage();
  const look = async (query) => {
    await page.goto(`${server.url}railflow.html${query}`);
    await waitForFrames(page, 20, 60000);
    // Scans of the settings folder over 30 frames in which nothing is saved.
    return page.evaluate(async () => {
      let scans = 0;
      const readdir = FS.readdir;
      FS.readdir = (...args) => {
        scans++;
        return readdir.apply(FS, args);
      };
      const from = window.railflowFrameTimes.length;
      while (window.railflowFrameTimes.length < from + 30) await new Promise((done) => setTimeout(done, 50));
      await new Promise((done) => setTimeout(done, 600));
      FS.readdir = readdir;
      return { scans, state: window.railflowState !== undefined };
    });
  };
  const player = await look('?seed=3');
  const tester = await look('?seed=3&test');
  check('without ?test the page neither publishes the state nor scans the settings folder every frame',
        !player.state && player.scans === 0, JSON.stringify(player));
  check('with ?test the state is published for tools', tester.state, JSON.stringify(tester));
  await context.close();
}

async function checkSlowQueries(browser, server) {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 } });
  await context.addInitScript(timeAnimationFrames);
  await context.addInitScript(countSlowQueries, SLOW_STATE);
  const page = await context.newPage();
  await page.goto(`${server.url}railflow.html?seed=4`);
  await waitForFrames(page, 20, 60000);
  const found = await page.evaluate(async (names) => {
    const before = window.railflowSlowQueries;
    const from = window.railflowFrameTimes.length;
    while (window.railflowFrameTimes.length < from + 30) await new Promise((done) => setTimeout(done, 50));
    const gl = document.getElementById('canvas').getContext('webgl2');
    const differ = names.filter((name) => String(gl.getParameter(gl[name])) !==
      String(window.railflowWebGLParameter.call(gl, gl[name])));
    return { queries: window.railflowSlowQueries - before, frames: window.railflowFrameTimes.length - from, differ };
  }, SLOW_STATE);
  check('a frame reads back no blend or scissor state from WebGL, and the page\'s copy matches it',
        found.queries === 0 && found.differ.length === 0, JSON.stringify(found));
  await context.close();
}

// Above density 1.5 (no smoothed edges) the board and the controls are drawn after the animation
// frame, into a picture of the page's own, and a later frame copies the picture onto the canvas
// once the GPU has finished it: the browser's read-back of the canvas after each frame (in
// software compositing) then never waits for a frame's drawing.
async function checkDrawnAfterFrames(browser, server) {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3 });
  await context.addInitScript(timeAnimationFrames);
  await context.addInitScript(watchWhereDrawn);
  const page = await context.newPage();
  await page.goto(`${server.url}railflow.html?seed=4`);
  await waitForFrames(page, 30, 60000);
  const found = await page.evaluate(async () => {
    const before = { ...window.railflowDrawing };
    const from = window.railflowFrameTimes.length;
    while (window.railflowFrameTimes.length < from + 60) await new Promise((done) => setTimeout(done, 50));
    const after = window.railflowDrawing;
    return {
      frames: window.railflowFrameTimes.length - from,
      drawsInFrames: after.drawsInFrames - before.drawsInFrames,
      drawsOutside: after.drawsOutside - before.drawsOutside,
      shown: after.shown - before.shown,
      shownUnfinished: after.shownUnfinished - before.shownUnfinished,
    };
  });
  check('above density 1.5 no frame draws the board or the controls; frames show pictures the GPU has finished',
        found.drawsInFrames === 0 && found.drawsOutside > 0 && found.shown > 0 && found.shownUnfinished === 0,
        JSON.stringify(found));
  await context.close();
}

// Frames in which nothing on the HUD changes (no touch, nothing won or lost) make no vertex
// array and upload nothing for it: its buffers already hold what it draws.
async function checkSteadyHud(browser, server) {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 } });
  await context.addInitScript(timeAnimationFrames);
  await context.addInitScript(countHudBufferWork);
  const page = await context.newPage();
  await page.goto(`${server.url}railflow.html?seed=4`);
  await waitForFrames(page, 30, 60000);
  const found = await page.evaluate(async () => {
    const before = { ...window.railflowHudWork };
    const from = window.railflowFrameTimes.length;
    while (window.railflowFrameTimes.length < from + 30) await new Promise((done) => setTimeout(done, 50));
    const after = window.railflowHudWork;
    return Object.fromEntries(Object.keys(after).map((key) => [key, after[key] - before[key]]));
  });
  check('a frame whose HUD is unchanged makes no vertex array and uploads nothing for it',
        found.vertexArraysMade === 0 && found.vertexArraysDropped === 0 && found.bufferUpdates === 0,
        JSON.stringify(found));
  await context.close();
}

// A page whose first paint comes only after the game is ready (here a stylesheet that holds the
// paint back): the loading text is painted all the same, before the game starts and clears it,
// so the page has a largest contentful paint.
async function checkLoadingTextPainted(browser, server) {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 } });
  await context.addInitScript(timeAnimationFrames);
  await context.addInitScript(() => {
    window.railflowLargestPaints = [];
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.railflowLargestPaints.push(entry.id || entry.element?.tagName || '?');
    }).observe({ type: 'largest-contentful-paint', buffered: true });
  });
  const page = await context.newPage();
  await page.route('**/held-paint.css', async (route) => {
    await sleep(1500);
    await route.fulfill({ contentType: 'text/css', body: '' });
  });
  await page.route('**/railflow.html*', async (route) => {
    const response = await route.fetch();
    const html = (await response.text()).replace('</title>', '</title>\n<link rel="stylesheet" href="held-paint.css">');
    await route.fulfill({ response, body: html, headers: { ...response.headers(), 'content-encoding': 'identity' } });
  });
  await page.goto(`${server.url}railflow.html?seed=6`);
  await waitForFrames(page, 5, 60000);
  const found = await page.evaluate(() => ({
    largest: window.railflowLargestPaints,
    status: document.getElementById('status').textContent,
    playing: Boolean(window.railflow && window.railflow.state()),
  }));
  check('the loading text is painted before the game clears it, even when the first paint comes late',
        found.playing && found.largest.includes('status') && found.status === '', JSON.stringify(found));
  await context.close();
}

// A first visit: the page loads its files and the service worker then keeps them for offline
// play. Each file's content crosses the network once; the worker's requests are answered "not
// modified".
async function checkFirstVisitDownloadsOnce(browser, server) {
  const sent = [];
  const record = (request, response) => response.on('finish', () =>
    sent.push([new URL(request.url, 'http://localhost').pathname.slice(1), response.statusCode]));
  server.server.on('request', record);
  const context = await browser.newContext({ viewport: { width: 390, height: 844 } });
  await context.addInitScript(timeAnimationFrames);
  const page = await context.newPage();
  await page.goto(`${server.url}railflow.html?seed=9`);
  await waitForFrames(page, 5, 60000);
  const kept = await page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    const names = await caches.keys();
    const cache = names.length === 1 ? await caches.open(names[0]) : null;
    return cache ? (await cache.keys()).map((request) => new URL(request.url).pathname.slice(1)) : names;
  });
  server.server.off('request', record);
  await context.close();
  // The page itself is asked for at its address with the game's options, a URL of its own.
  const files = ['railflow.js', 'railflow.wasm', 'railflow.data'];
  const bodies = files.map((file) => [file, sent.filter(([path, status]) => path === file && status === 200).length]);
  check('a first visit downloads the game\'s code and data once, the service worker keeping them',
        files.every((file) => kept.includes(file)) && bodies.every(([, count]) => count === 1),
        JSON.stringify({ bodies, kept, sent }));
}

// A page hidden until after the game is ready, in a browser that (as Chromium does) reports no
// paint for a page hidden before it painted: the game waits, and starts once the page is shown.
async function checkStartsWhenShown(browser, server) {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 } });
  await context.addInitScript(timeAnimationFrames);
  await context.addInitScript(() => {
    let hidden = true;
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => hidden });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (hidden ? 'hidden' : 'visible') });
    const byName = performance.getEntriesByName.bind(performance);
    performance.getEntriesByName = (name, type) => (type === 'paint' ? [] : byName(name, type));
    window.railflowShow = () => {
      hidden = false;
      document.dispatchEvent(new Event('visibilitychange'));
    };
  });
  const page = await context.newPage();
  await page.goto(`${server.url}railflow.html?seed=8`);
  await waitFor(page, () => typeof Module !== 'undefined' && Module.calledRun, null, 60000);
  await sleep(500);
  const playing = () => page.evaluate(() => Boolean(window.railflow && window.railflow.state()));
  const whileHidden = await playing();
  await page.evaluate(() => window.railflowShow());
  const shown = await waitFor(page, () => window.railflow && window.railflow.state() && window.railflowFrameTimes.length > 3,
                              null, 30000);
  check('a page hidden before its first paint starts its game once shown, not before',
        !whileHidden && Boolean(shown), JSON.stringify({ whileHidden, shown: Boolean(shown) }));
  await context.close();
}

// The canvases given a WebGL 2 context, counted; with `refuse`, the browser gives none.
function countWebGL2Contexts(refuse) {
  window.railflowWebGL2Canvases = new Set();
  const getContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (type, ...rest) {
    if (type !== 'webgl2') return getContext.call(this, type, ...rest);
    if (refuse) return null;
    const gl = getContext.call(this, type, ...rest);
    if (gl) window.railflowWebGL2Canvases.add(this);
    return gl;
  };
}

async function checkWebGLContexts(browser, server) {
  const look = async (refuse) => {
    const context = await browser.newContext({ viewport: { width: 390, height: 844 } });
    await context.addInitScript(timeAnimationFrames);
    await context.addInitScript(countWebGL2Contexts, refuse);
    const page = await context.newPage();
    await page.goto(`${server.url}railflow.html?seed=10`);
    if (refuse) {
      await waitFor(page, () => /WebGL 2/.test(document.getElementById('status').textContent), null, 60000);
    } else {
      await waitForFrames(page, 10, 60000);
    }
    const found = await page.evaluate(() => ({
      contexts: window.railflowWebGL2Canvases.size,
      status: document.getElementById('status').textContent,
    }));
    await context.close();
    return found;
  };
  const plays = await look(false);
  check('the page makes one WebGL 2 context, the game\'s', plays.contexts === 1 && plays.status === '',
        JSON.stringify(plays));
  const refused = await look(true);
  check('a browser that gives no WebGL 2 context is told the game needs it',
        refused.status === 'Railflow needs WebGL 2, which this browser does not offer.', JSON.stringify(refused));
}

// A hidden page: no frame is drawn and the game's clock stands still; shown again, it plays on.
async function checkHiddenPage(browser, server) {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 } });
  await context.addInitScript(timeAnimationFrames);
  const page = await context.newPage();
  await page.goto(`${server.url}railflow.html?seed=5`);
  await waitForFrames(page, 20, 60000);
  const setHidden = (hidden) => page.evaluate((value) => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => value });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (value ? 'hidden' : 'visible') });
    const at = performance.now() / 1000;
    document.dispatchEvent(new Event('visibilitychange'));
    return at;
  }, hidden);
  const game = () => page.evaluate(() => ({
    frames: window.railflowFrameTimes.length,
    time: window.railflow.state().time,
    wall: performance.now() / 1000,
  }));
  await setHidden(true);
  await sleep(200);
  const hidden = await game();
  await sleep(1000);
  const later = await game();
  const shownAt = await setHidden(false);
  await waitForFrames(page, later.frames + 10, 10000);
  const shown = await game();
  check('a hidden page draws no frames and its game stands still',
        later.frames === hidden.frames && later.time === hidden.time, JSON.stringify({ hidden, later }));
  // Its clock runs at most as long as the page has been shown again: the hidden second is not played.
  check('shown again, the game plays on without the hidden time', shown.frames > later.frames &&
        shown.time > later.time && shown.time - later.time <= shown.wall - shownAt + 0.001,
        JSON.stringify({ later, shownAt, shown }));
  await context.close();
}

// Every animation frame held back by `delayMs` past the browser's paint: frames that come late
// on any machine, however fast, as on a phone whose GPU cannot keep up.
function holdBackFrames(delayMs) {
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) =>
    request(() => setTimeout(() => callback(performance.now()), delayMs));
}

// Frames that keep coming late draw the board at a smaller scale, while the canvas (and the
// controls drawn straight on it) keeps its pixels.
async function checkRenderScaleFollowsFrames(browser, server) {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 1 });
  await context.addInitScript(holdBackFrames, SLOW_FRAME_DELAY_MS);
  await context.addInitScript(timeAnimationFrames);
  await context.addInitScript(watchViewports);
  const page = await context.newPage();
  await page.goto(`${server.url}railflow.html?seed=11`);
  // Two windows of judged frames, 60 each (see RenderScale), and a few more.
  await waitForFrames(page, 130, 120000);
  const late = await page.evaluate(() => ({
    frames: window.railflowFrameTimes.length,
    scale: Module._railflow_render_scale(),
    canvas: [document.getElementById('canvas').width, document.getElementById('canvas').height],
    wrongViewports: window.railflowWrongViewports,
  }));
  await context.close();
  check('frames that keep coming late draw the board smaller, the canvas keeping its pixels',
        late.frames >= 130 && late.scale < 1 && late.canvas[0] === 390 && late.canvas[1] === 844 &&
        late.wrongViewports.length === 0, JSON.stringify(late));
}

// Every animation frame followed, in the same task, by `holdMs` of other work on the main thread
// (as a browser that composites in software reads the canvas back after the game's callback).
function holdMainThreadAfterFrames(holdMs) {
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) =>
    request((timestamp) => {
      callback(timestamp);
      const until = performance.now() + holdMs;
      while (performance.now() < until) {
        // the main thread held
      }
    });
}

// The page counts the main thread's work that follows its own in a frame as the frame's, and a
// frame that holds the main thread for over half a display period lowers the canvas's density,
// though the frames keep the pace.
async function checkHeldMainThread(browser, server) {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 2 });
  await context.addInitScript(holdMainThreadAfterFrames, HELD_AFTER_FRAME_MS);
  await context.addInitScript(timeAnimationFrames);
  const page = await context.newPage();
  await page.goto(`${server.url}railflow.html?seed=12`);
  // The density's warm-up and one judged window (see CanvasDensity), and a few more.
  await waitForFrames(page, 70, 60000);
  const found = await page.evaluate(() => ({
    busy: Module._railflow_frame_busy_ms(),
    width: document.getElementById('canvas').width,
  }));
  await context.close();
  check('a frame\'s time on the main thread counts what the browser does after the game\'s callback',
        found.busy >= HELD_AFTER_FRAME_MS - 0.01, JSON.stringify(found));
  check('frames that hold the main thread over half a display period lower the canvas\'s density',
        found.width < 2 * 390, JSON.stringify(found));
}

// Over half a display period, under one with the game's own work: the browser keeps the pace.
const HELD_AFTER_FRAME_MS = 10;
const SLOW_FRAME_DELAY_MS = 60;  // over 1.25 display periods, under a hitch (0.25 s)

const { server, browser, close } = await startBrowser(dist);
await runToTheEnd('performance test', async () => {
  const phone = await measure(browser, server, 3);
  const plain = await measure(browser, server, 1);
  check(`the page's files stay under ${SIZE_BOUND_KB} KB with brotli`, phone.sizes.brotli <= SIZE_BOUND_KB * 1024,
        kb(phone.sizes.brotli));
  const big = ['railflow.wasm', 'railflow.js', 'railflow.data', 'railflow.html'];
  check('the server sends the page, its code and its data compressed with brotli',
        big.every((path) => phone.encodings[path] === 'br'), JSON.stringify(phone.encodings));
  check('at density 3 the canvas has at most two pixels per CSS pixel, at least one',
        phone.view.width <= 780 && phone.view.height <= 1688 && phone.view.width >= 390 &&
        phone.view.height >= 844, JSON.stringify(phone.view));
  check('above density 1.5 the edges are not multisampled', phone.view.antialias === false,
        JSON.stringify(phone.view));
  check('at density 1 the canvas has one pixel per CSS pixel', plain.view.width === 390 &&
        plain.view.height === 844, JSON.stringify(plain.view));
  await checkTestWork(browser, server);
  await checkSlowQueries(browser, server);
  await checkDrawnAfterFrames(browser, server);
  await checkSteadyHud(browser, server);
  await checkLoadingTextPainted(browser, server);
  await checkStartsWhenShown(browser, server);
  await checkFirstVisitDownloadsOnce(browser, server);
  await checkWebGLContexts(browser, server);
  await checkHiddenPage(browser, server);
  await checkRenderScaleFollowsFrames(browser, server);
  await checkHeldMainThread(browser, server);
}, close);
finish('performance');
