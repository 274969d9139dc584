// The game page in headless Chromium on a phone-sized touch screen, played by a finger:
//  - the page loads, the canvas fills it and the board is drawn (WebGL 2);
//  - a finger put on the start cell and dragged cell by cell along a shortest path to the cell
//    in front of the finish, then lifted, wins the level ("Level 2", levels_won >= 1);
//  - the coins collected are kept in the browser's local storage and are there after a reload;
//  - turned to landscape, the canvas follows the page's new size;
//  - coins won in a second tab reach the first tab's game (the saves are merged);
//  - the game's address opener (the link button's) opens http(s) addresses in a new tab and
//    refuses others;
//  - a link the game cannot start with (a bad, repeated, garbled or overlong option) shows on
//    the page which option is wrong and why, and its button plays the default maze; unknown
//    keys are ignored;
//  - the page installs as an app: its manifest and icons, a favicon, no failed request and no
//    console error on load; the service worker controls the page after a reload, and with the
//    network cut off the game still starts and a level is won by touch; a new build's worker
//    waits while the game runs and takes over, deleting the old cache, when it next starts;
//  - a finger held still while the screen's pixel density changes lays no rail on another cell;
//  - the board keeps the long-press menu, selection and page scroll away, and the screen is
//    asked to stay awake (again when the page is shown again).
// Screenshots go to the output folder (default build/web/test-results).
//
//   node web/tests/touch_test.mjs DIST_FOLDER [--out FOLDER]
//
// Chromium is the one on PATH (chromium, chromium-browser, google-chrome), or $RAILFLOW_CHROMIUM.
// Closes with "browser: N passed, N failed".
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startServer } from '../serve.mjs';
import { check, finish, fingerOn, pageFolderArgs, runToTheEnd, sleep, startBrowser, waitFor } from './support.mjs';

const { dist, out } = pageFolderArgs('touch_test.mjs', { withOut: true });

// A canvas of `cssWidth` x `cssHeight` at a density the page draws at: from the screen's (2
// here) down to 1 in quarter steps.
function atDensity(canvas, cssWidth, cssHeight) {
  return [2, 1.75, 1.5, 1.25, 1].some((density) => canvas.width === Math.floor(cssWidth * density) &&
    canvas.height === Math.floor(cssHeight * density));
}

const state = (page) => page.evaluate(() => (window.railflow ? window.railflow.state() : null));
const cellPoints = (page) =>
  page.evaluate(() => (window.railflow ? window.railflow.cellPoints() : null));

// A shortest path through open cells, as the game's rules have it: the start cell, then inner
// cells (not on the border) that hold no block, four-connected.
function shortestPath(grid, start, goal) {
  const rows = grid.length;
  const cols = grid[0].length;
  const key = (c) => c[0] * cols + c[1];
  const open = (c) =>
    (c[0] === start[0] && c[1] === start[1]) ||
    (c[0] > 0 && c[1] > 0 && c[0] < rows - 1 && c[1] < cols - 1 && grid[c[0]][c[1]] === 0);
  const previous = new Map([[key(start), null]]);
  const queue = [start];
  while (queue.length > 0) {
    const c = queue.shift();
    if (c[0] === goal[0] && c[1] === goal[1]) {
      const path = [];
      for (let at = c; at; at = previous.get(key(at))) path.unshift(at);
      return path;
    }
    for (const [dr, dc] of [[1, 0], [0, 1], [-1, 0], [0, -1]]) {
      const n = [c[0] + dr, c[1] + dc];
      if (n[0] < 0 || n[1] < 0 || n[0] >= rows || n[1] >= cols || !open(n)) continue;
      if (previous.has(key(n))) continue;
      previous.set(key(n), c);
      queue.push(n);
    }
  }
  return [];
}

// The path a finger draws to win the level the state shows.
function winningPath(s) {
  const finish = s.maze.finish;
  return shortestPath(s.maze.grid, [0, 3], [finish[0] - 1, finish[1]]);
}

async function cellPoint(page, cell) {
  const points = await cellPoints(page);
  const [x, y] = points.points[cell[0]][cell[1]];
  return { x, y };
}

// Puts the finger on the first cell of `path` and slides it to the last, a few moves per cell
// as a finger slides, waiting at each cell for the rail chain to take it. The finger stays down.
// The number of cells the chain followed.
async function slideAlong(page, touch, path) {
  let at = await cellPoint(page, path[0]);
  await touch('touchStart', at);
  await sleep(150);
  let followed = 0;
  for (let i = 1; i < path.length; i++) {
    const to = await cellPoint(page, path[i]);
    for (let step = 1; step <= 4; step++) {
      const t = step / 4;
      await touch('touchMove', { x: at.x + (to.x - at.x) * t, y: at.y + (to.y - at.y) * t });
      await sleep(20);
    }
    at = to;
    const reached = await waitFor(page, (cell) => {
      const s = window.railflow.state();
      const chain = s.chain || [];
      const last = chain.length ? chain[chain.length - 1].cell : null;
      return last && last[0] === cell[0] && last[1] === cell[1];
    }, path[i], 10000, 30);  // a loaded machine may draw a frame only every second or so
    if (reached) followed++;
  }
  return followed;
}

const levelWon = (page, timeoutMs) =>
  waitFor(page, () => {
    const s = window.railflow.state();
    return s && (s.levels_won >= 1 || s.level_text === 'Level 2') ? s : null;
  }, null, timeoutMs, 250);

// Links the game cannot start with, and what the page must say: the options named and a part
// of the reason. Values the address garbles (control characters, a zero byte) are shown
// escaped; long ones cut.
const BAD_LINKS = [
  { query: '?rows=abc', names: 'rows', reason: "not a whole number: 'abc'" },
  { query: '?rows=7&cols=3', names: 'cols', reason: '3 is out of range (5 to 1001)' },
  { query: '?rows=3', names: 'rows', reason: '3 is out of range (4 to 1001)' },
  { query: '?seed=-1', names: 'seed', reason: "not a whole number from 0 to 18446744073709551615: '-1'" },
  { query: '?autoplay=evil', names: 'autoplay', reason: "unknown mode 'evil' (use shortest or cross)" },
  { query: '?rows=7&rows=9', names: 'rows', reason: 'given more than once' },
  { query: '?seed=1&autoplay&autoplay=cross', names: 'autoplay', reason: 'given more than once' },
  { query: '?set=Coins=5&set=Coins=6', names: 'set', reason: 'sets the same key more than once' },
  { query: '?rows=9&cols=%01', names: 'cols', reason: "not a whole number: '\\x01'" },
  { query: '?rows=7%00', names: 'rows', reason: "not a whole number: '7\\x00'" },
  { query: '?autoplay=%1B%5B2J%E2%80%AE', names: 'autoplay', reason: "unknown mode '\\x1b[2J\\xe2\\x80\\xae'" },
  { query: `?seed=${'9'.repeat(300)}`, names: 'seed', reason: `: '${'9'.repeat(80)}...'` },
  { query: `?autoplay=${'x'.repeat(600)}`, names: 'autoplay', reason: `'${'x'.repeat(80)}...' (use shortest or cross)` },
  { query: `?log=${'a'.repeat(5000)}`, names: 'log', reason: '5000 characters long (at most 1000)' },
  { query: '?rows=1001&cols=1001', names: 'rows and cols', reason: '1001 x 1001 is too large' },
  { query: '?ref=mail&rows=abc&seed=3', names: 'rows', reason: "'abc'", after: '?ref=mail' },
  { query: '?daily=2026-02-30', names: 'daily', reason: "not a date written YYYY-MM-DD: '2026-02-30'" },
  { query: '?daily&seed=3', names: 'daily and seed', reason: 'the daily maze has its own seed' },
  { query: '?maze=abc', names: 'maze', reason: "not a maze code (80 hex digits from a share link): 'abc'" },
];
// Links with keys the game does not know, which it ignores: `state` must hold for the game.
const IGNORED_KEYS = [
  { query: '?seed=11&constructor=1&toString=x&__proto__=y', state: (s) => s.seed === 11 },
  { query: '?set=Coins=5&set=level_count=3', state: (s) => s.settings.Coins === 5 },
];
// Links that open a chosen maze: the day's, or a level from a share link.
const MAZE_LINKS = [
  // The seed of 2026-12-24 (a JSON number: compared as the page's numbers are).
  { query: '?daily=2026-12-24', state: (s) => s.seed === 1756867075810662394 },
  { query: `?rows=9&cols=11&maze=000000000000002a${'0123456789abcdef'.repeat(4)}`,
    state: (s) => s.seed === 42 && s.maze.rows === 9 && s.maze.cols === 11 },
];

const problemShown = (page) =>
  waitFor(page, () => {
    const panel = document.getElementById('address-problem');
    if (!panel || panel.hidden) return null;
    const box = panel.getBoundingClientRect();
    const button = document.getElementById('address-problem-play').getBoundingClientRect();
    return {
      names: document.getElementById('address-problem-names').textContent,
      reason: document.getElementById('address-problem-reason').textContent,
      fontPixels: parseFloat(getComputedStyle(panel).fontSize),
      box: [box.left, box.top, box.right, box.bottom],
      button: [button.width, button.height],
      started: window.railflow.state() !== null,
    };
  }, null, 60000, 100);

const gameRunning = (page, minFrame) =>
  waitFor(page, (frames) => {
    const s = window.railflow && window.railflow.state();
    return s && s.maze && s.maze.grid && s.frame > frames ? s : null;
  }, minFrame, 60000, 250);

// Page errors, console errors and failed requests (a missing favicon, ...) of `page`.
function watchForProblems(page, problems, label) {
  page.on('pageerror', (error) => problems.push(`${label}page error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`${label}console error: ${message.text()}`);
  });
  page.on('response', (response) => {
    if (response.status() >= 400) problems.push(`${label}${response.status()} for ${response.url()}`);
  });
}

const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, hasTouch: true, isMobile: true };

// Counts the page's requests for a screen wake lock and keeps the locks it gets.
function countWakeLocks() {
  window.wakeLockRequests = 0;
  window.wakeLocks = [];
  if (!navigator.wakeLock) return;
  const request = navigator.wakeLock.request.bind(navigator.wakeLock);
  navigator.wakeLock.request = (type) => {
    window.wakeLockRequests++;
    return request(type).then((lock) => {
      window.wakeLocks.push(lock);
      return lock;
    });
  };
}

// The manifest the page links, its fields and whether each icon loads at its size.
function readManifest() {
  return (async () => {
    const link = document.querySelector('link[rel="manifest"]');
    if (!link) return { error: 'no manifest link' };
    const response = await fetch(link.href);
    if (!response.ok) return { error: `${response.status} for the manifest` };
    const manifest = await response.json();
    const icons = [];
    for (const icon of manifest.icons || []) {
      const url = new URL(icon.src, link.href);
      const got = await fetch(url);
      const image = new Image();
      image.src = url.href;
      const loaded = await image.decode().then(() => true, () => false);
      icons.push({ ...icon, status: got.status, served: got.headers.get('content-type'), loaded,
                   width: image.naturalWidth, height: image.naturalHeight });
    }
    const favicon = await fetch('/favicon.ico');
    const faviconBytes = new Uint8Array(await favicon.arrayBuffer());
    return {
      manifest,
      type: response.headers.get('content-type'),
      base: link.href,
      icons,
      favicon: { status: favicon.status, type: favicon.headers.get('content-type'),
                 head: Array.from(faviconBytes.slice(0, 4)) },
      themeColor: document.querySelector('meta[name="theme-color"]').content,
      background: getComputedStyle(document.body).backgroundColor,
    };
  })();
}

const hexToRgb = (hex) => {
  const n = parseInt(hex.slice(1), 16);
  return `rgb(${n >> 16}, ${(n >> 8) & 255}, ${n & 255})`;
};
const relative = (url) => typeof url === 'string' && !/^([a-z]+:|\/)/i.test(url);

function checkManifest(found) {
  const m = found.manifest || {};
  const icons = found.icons || [];
  const favicon = found.favicon || {};
  check('the page links a manifest served as one', found.type === 'application/manifest+json', found.error || found.type);
  check('the manifest names the game and shows it full screen in portrait', m.name === 'Railflow' &&
        typeof m.short_name === 'string' && m.short_name.length > 0 && m.short_name.length <= 12 &&
        ['fullscreen', 'standalone'].includes(m.display) && m.orientation === 'portrait',
        JSON.stringify({ name: m.name, short_name: m.short_name, display: m.display, orientation: m.orientation }));
  check('the manifest has the page\'s colours', m.theme_color === found.themeColor &&
        typeof m.background_color === 'string' && hexToRgb(m.background_color) === found.background,
        `theme ${m.theme_color} / ${found.themeColor}, background ${m.background_color} / ${found.background}`);
  const pageFolder = found.base ? new URL('.', found.base).href : null;
  check('start_url and scope are relative and lead to the page', pageFolder && relative(m.start_url) && relative(m.scope) &&
        new URL(m.start_url, found.base).href === pageFolder + 'railflow.html' &&
        new URL(m.scope, found.base).href === pageFolder, `start_url ${m.start_url}, scope ${m.scope}`);
  const broken = icons.filter((icon) => {
    const [w, h] = icon.sizes === 'any' ? [icon.width, icon.height] : icon.sizes.split('x').map(Number);
    return icon.status !== 200 || icon.served !== icon.type || !icon.loaded || icon.width !== w || icon.height !== h;
  });
  check('every icon of the manifest loads at the size it claims', icons.length > 0 && broken.length === 0,
        JSON.stringify(broken));
  const has = (size, purpose) => icons.some((icon) => icon.sizes === size &&
    (icon.purpose || 'any').split(' ').includes(purpose) && icon.type === 'image/png');
  check('there are 192 and 512 px icons, and a maskable one', has('192x192', 'any') && has('512x512', 'any') &&
        (has('192x192', 'maskable') || has('512x512', 'maskable')),
        JSON.stringify(icons.map((icon) => [icon.sizes, icon.purpose || 'any'])));
  check('/favicon.ico is an icon file', favicon.status === 200 && favicon.type === 'image/x-icon' &&
        (favicon.head || []).join() === '0,0,1,0', JSON.stringify(favicon));
}

// The board as a phone user expects it, and the wake lock asked for again when the page shows.
// The arrow key that moves from one cell to its neighbour as the screen shows them.
function arrowBetween(from, to) {
  const dx = to.x - from.x;
  const dy = to.y - from.y;
  if (Math.abs(dy) > Math.abs(dx)) return dy < 0 ? 'ArrowUp' : 'ArrowDown';
  return dx < 0 ? 'ArrowLeft' : 'ArrowRight';
}

// The game's frames per page frame over `ms` milliseconds.
async function gameFramesPerPageFrame(page, ms) {
  return page.evaluate((ms) => new Promise((resolve) => {
    const first = window.railflow.state().frame;
    let pageFrames = 0;
    const end = performance.now() + ms;
    const tick = () => {
      pageFrames++;
      if (performance.now() < end) {
        requestAnimationFrame(tick);
      } else {
        resolve((window.railflow.state().frame - first) / Math.max(pageFrames, 1));
      }
    };
    requestAnimationFrame(tick);
  }), ms);
}

// The first cell of `path` (after the start) with a free neighbour lower on the screen: a cell
// no part of the path up to it, open, in the same column. {at, free} as indexes and cells.
function cellWithFreeCellBelow(s, path, points) {
  const grid = s.maze.grid;
  const open = ([r, c]) => r > 0 && c > 0 && r < grid.length - 1 && c < grid[0].length - 1 && grid[r][c] === 0;
  for (let i = 1; i < path.length; i++) {
    const [r, c] = path[i];
    for (const free of [[r - 1, c], [r + 1, c]]) {
      const taken = path.slice(0, i + 1).some(([pr, pc]) => pr === free[0] && pc === free[1]);
      if (open(free) && !taken && points[free[0]][free[1]][1] > points[r][c][1]) return { at: i, free };
    }
  }
  return null;
}

// A finger held still on the board while the screen's pixel density changes (the page moved to
// another screen, zoomed, or drawing at a lower density because the frames come late): the game
// keeps the finger where it is on the glass, so no rail is laid on another cell. In the old
// pixels the finger would point at `free`, the chosen density's image of where it rests.
async function checkHeldFingerThroughDensityChange(browser, problems) {
  const context = await browser.newContext(phone);
  const page = await context.newPage();
  watchForProblems(page, problems, 'density: ');
  await page.goto(`${server.url}railflow.html?seed=9`);
  const s = await gameRunning(page, 10);
  if (!check('density: the game starts', s !== null)) return context.close();
  const cdp = await context.newCDPSession(page);
  const touch = fingerOn(cdp);
  const before = await cellPoints(page);
  const path = winningPath(s);
  const target = cellWithFreeCellBelow(s, path, before.points);
  if (!check('density: the maze has a cell with a free cell below it', target !== null)) return context.close();
  const followed = await slideAlong(page, touch, path.slice(0, target.at + 1));
  const held = await cellPoints(page);
  const [heldX, heldY] = held.points[path[target.at][0]][path[target.at][1]];
  const [freeX, freeY] = held.points[target.free[0]][target.free[1]];
  const density = held.drawable[0] / held.window[0];
  const newDensity = (density * heldY) / freeY;  // scales the finger's old pixels onto `free`
  const chainBefore = (await state(page)).chain.length;
  await cdp.send('Emulation.setDeviceMetricsOverride', {
    width: phone.viewport.width, height: phone.viewport.height, deviceScaleFactor: newDensity, mobile: true,
  });
  const resized = await waitFor(page, (wanted) => {
    const c = document.getElementById('canvas');
    return c.width === Math.floor(c.getBoundingClientRect().width * wanted);
  }, newDensity, 10000, 50);
  await sleep(1000);  // frames enough for the rails to take a cell
  const after = await state(page);
  const last = after.chain.length ? after.chain[after.chain.length - 1].cell : null;
  await touch('touchEnd', null);
  check('density: a finger held still while the screen\'s density changes lays no rail elsewhere',
        followed === target.at && resized !== null && after.chain.length === chainBefore && last !== null &&
        last[0] === path[target.at][0] && last[1] === path[target.at][1],
        `followed ${followed} of ${target.at}, density ${density} to ${newDensity.toFixed(3)} ` +
        `(canvas ${resized ? 'resized' : 'not resized'}), held at ${heldX.toFixed(1)},${heldY.toFixed(1)} ` +
        `over ${JSON.stringify(path[target.at])}, old pixels point at ${JSON.stringify(target.free)} ` +
        `(${freeX.toFixed(1)},${freeY.toFixed(1)}); chain ${chainBefore} then ${after.chain.length} ending ${JSON.stringify(last)}`);
  await context.close();
}

// A level played by keys on a desktop page with no touch screen: the arrows draw the path cell by
// cell, Space held fast-forwards the drill once Enter lets it go, and the level is won.
async function checkKeyboardPlay(browser, problems) {
  const context = await browser.newContext({ viewport: { width: 720, height: 900 } });
  const page = await context.newPage();
  watchForProblems(page, problems, 'keys: ');
  await page.goto(`${server.url}railflow.html?seed=9`);
  const s = await gameRunning(page, 10);
  if (!check('keys: the game starts', s !== null)) return context.close();
  const path = winningPath(s);
  let followed = 0;
  for (let i = 1; i < path.length; i++) {
    await page.keyboard.press(arrowBetween(await cellPoint(page, path[i - 1]), await cellPoint(page, path[i])));
    const reached = await waitFor(page, (cell) => {
      const chain = window.railflow.state().chain || [];
      const last = chain.length ? chain[chain.length - 1].cell : null;
      return last && last[0] === cell[0] && last[1] === cell[1];
    }, path[i], 10000, 30);  // a loaded machine may draw a frame only every second or so
    if (reached) followed++;
  }
  check('keys: the arrows draw the path cell by cell', followed === path.length - 1,
        `${followed} of ${path.length - 1} cells`);
  const drawing = await gameFramesPerPageFrame(page, 400);
  await page.keyboard.down('Space');
  const stillDrawing = await gameFramesPerPageFrame(page, 400);
  await page.keyboard.press('Enter');
  await sleep(100);
  const driving = await gameFramesPerPageFrame(page, 400);
  check('keys: Space fast-forwards the drill, not the drawing', stillDrawing < drawing * 1.5 &&
        driving > drawing * 2, `game frames per page frame: drawing ${drawing.toFixed(2)}, with ` +
        `Space ${stillDrawing.toFixed(2)}, driving with Space ${driving.toFixed(2)}`);
  const won = await levelWon(page, 60000);
  await page.keyboard.up('Space');
  check('keys: Enter lets the drill go and the level is won', won !== null);
  await context.close();
}

async function checkTouchHabits(page) {
  const board = await page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    const menu = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    canvas.dispatchEvent(menu);
    const select = new Event('selectstart', { bubbles: true, cancelable: true });
    canvas.dispatchEvent(select);
    const style = getComputedStyle(canvas);
    return {
      menuPrevented: menu.defaultPrevented,
      selectPrevented: select.defaultPrevented,
      touchAction: style.touchAction,
      userSelect: style.userSelect || style.webkitUserSelect,
      scrolls: document.scrollingElement.scrollHeight > window.innerHeight ||
        document.scrollingElement.scrollWidth > window.innerWidth,
      viewport: document.querySelector('meta[name="viewport"]').content,
    };
  });
  check('the board has no long-press menu, selection, browser touch gestures or page scroll',
        board.menuPrevented && board.selectPrevented && board.touchAction === 'none' &&
        board.userSelect === 'none' && !board.scrolls && /user-scalable=no/.test(board.viewport),
        JSON.stringify(board));
  const wake = await page.evaluate(() => ({ api: !!navigator.wakeLock, requests: window.wakeLockRequests }));
  if (!wake.api) {
    check('no Screen Wake Lock API here: none is asked for', wake.requests === 0);
    return;
  }
  check('the game asks for the screen to stay awake', wake.requests >= 1, JSON.stringify(wake));
  // The browser drops the lock when the page is hidden; shown again, the page asks again.
  const again = await page.evaluate(async () => {
    const before = window.wakeLockRequests;
    await Promise.all(window.wakeLocks.map((lock) => lock.release()));
    document.dispatchEvent(new Event('visibilitychange'));
    await new Promise((done) => setTimeout(done, 200));
    return { before, after: window.wakeLockRequests };
  });
  check('when the page is shown again, it asks for the wake lock again', again.after > again.before,
        JSON.stringify(again));
}

// A new build while the game runs: its worker installs beside the running one, the game keeps
// its version through a reload, and the next start (every page of the game closed) runs the new
// build from the new cache, the old cache deleted. The build is a copy of the page's folder with
// a changed page and a worker for its new content.
async function checkUpdate(problems) {
  const folder = mkdtempSync(join(tmpdir(), 'railflow-update-'));
  const copy = await startServer(folder);
  try {
    cpSync(dist, folder, { recursive: true });
    const app = await browser.newContext(phone);
    let page = await app.newPage();
    watchForProblems(page, problems, 'update: ');
    // The game names its window, which sets the page's title: the new build is marked by a meta tag.
    const version = () => page.evaluate(async () => ({
      build: document.querySelector('meta[name="railflow-build"]')?.content ?? 'first',
      caches: await caches.keys(),
    }));
    await page.goto(`${copy.url}railflow.html`);
    await gameRunning(page, 5);
    await page.evaluate(() => navigator.serviceWorker.ready.then(() => true));
    await page.reload();
    await gameRunning(page, 5);
    const first = await version();

    const html = readFileSync(join(folder, 'railflow.html'), 'utf8');
    writeFileSync(join(folder, 'railflow.html'), html.replace('<title>Railflow</title>', '<title>Railflow</title><meta name="railflow-build" content="next">'));
    const worker = readFileSync(join(folder, 'service-worker.js'), 'utf8');
    writeFileSync(join(folder, 'service-worker.js'), worker.replace(/const CACHE = 'railflow-[^']*'/, "const CACHE = 'railflow-next'"));
    const waiting = await page.evaluate(async () => {
      const registration = await navigator.serviceWorker.getRegistration();
      await registration.update();
      const installing = registration.installing || registration.waiting;
      if (installing && installing.state !== 'installed') {
        await new Promise((done) => installing.addEventListener('statechange', () => {
          if (installing.state !== 'installing') done();
        }));
      }
      return registration.waiting ? registration.waiting.state : 'no worker waiting';
    });
    await page.reload();
    await gameRunning(page, 5);
    const during = await version();
    check('a new build installs in the background and the running game keeps its version',
          first.build === 'first' && first.caches.length === 1 && waiting === 'installed' &&
          during.build === 'first' && during.caches.includes(first.caches[0]) &&
          during.caches.includes('railflow-next'), JSON.stringify({ first, waiting, during }));

    // The old worker lets go once its last page is gone; the browser may take a moment, and a
    // page opened before that is still the old build's: closed again, it lets go in turn.
    let next = null;
    for (let attempt = 0; attempt < 10 && !(next && next.build === 'next'); attempt++) {
      await page.close();
      await sleep(500);
      page = await app.newPage();
      watchForProblems(page, problems, 'update: ');
      await page.goto(`${copy.url}railflow.html`);
      await gameRunning(page, 5);
      next = { ...(await version()), controlled: await page.evaluate(() => !!navigator.serviceWorker.controller) };
    }
    check('at the next start the new build runs and the old cache is gone', next.build === 'next' &&
          next.controlled && next.caches.length === 1 && next.caches[0] === 'railflow-next', JSON.stringify(next));
    await app.close();
  } finally {
    await copy.close();
    rmSync(folder, { recursive: true, force: true });
  }
}

// Installable, then offline: a fresh phone, the first visit online, then the network cut off.
async function checkInstalledApp(problems) {
  const app = await browser.newContext(phone);
  await app.addInitScript(countWakeLocks);
  const page = await app.newPage();
  const appProblems = [];
  watchForProblems(page, appProblems, 'app: ');
  await page.goto(`${server.url}railflow.html?seed=7`);
  const running = await gameRunning(page, 10);
  check('the app page starts the game', running !== null);
  checkManifest(await page.evaluate(readManifest));
  await checkTouchHabits(page);

  const ready = await page.evaluate(() => Promise.race([
    navigator.serviceWorker.ready.then((r) => r.active && r.active.state),
    new Promise((done) => setTimeout(() => done('not ready in 30 s'), 30000)),
  ]));
  check('the service worker is registered and active', ready === 'activated', String(ready));
  await page.reload();
  await gameRunning(page, 5);
  const controlled = await page.evaluate(async () => {
    const controller = navigator.serviceWorker.controller;
    const names = await caches.keys();
    const cached = [];
    for (const name of names) {
      const cache = await caches.open(name);
      cached.push(...(await cache.keys()).map((r) => new URL(r.url).pathname));
    }
    return { script: controller && new URL(controller.scriptURL).pathname, names, cached };
  });
  const needed = ['/railflow.html', '/railflow.js', '/railflow.wasm', '/railflow.data',
                  '/railflow.webmanifest', '/favicon.ico', '/icons/railflow-192.png'];
  check('after a reload the service worker controls the page and has cached the game',
        controlled.script === '/service-worker.js' && controlled.names.length === 1 &&
        needed.every((path) => controlled.cached.includes(path)), JSON.stringify(controlled));
  await page.screenshot({ path: join(out, 'app-online.png') });

  await app.setOffline(true);
  await page.goto(`${server.url}railflow.html?seed=9`);
  const started = await gameRunning(page, 10);
  let won = null;
  const online = await page.evaluate(() => navigator.onLine);
  if (check('with the network cut off the game still starts', started !== null && started.seed === 9 &&
            online === false, `navigator.onLine ${online}`)) {
    const touch = fingerOn(await app.newCDPSession(page));
    const path = winningPath(started);
    const slid = await slideAlong(page, touch, path);
    await touch('touchEnd', null);
    won = slid === path.length - 1 ? await levelWon(page, 90000) : null;
    check('offline, a level is won by touch', won !== null, `${slid} of ${path.length - 1} cells followed`);
  }
  await page.screenshot({ path: join(out, 'app-offline.png') });
  await app.setOffline(false);
  check('the app page loads without failed requests or console errors', appProblems.length === 0,
        appProblems.slice(0, 5).join('; '));
  await app.close();
}

const { server, browser, close } = await startBrowser(dist);
await runToTheEnd('browser test', async () => {
  const context = await browser.newContext({
    viewport: { width: 390, height: 844 },
    deviceScaleFactor: 2,
    hasTouch: true,
    isMobile: true,
  });
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  watchForProblems(page, problems, '');

  const seed = 7;
  await page.goto(`${server.url}railflow.html?seed=${seed}&test`);  // ?test: window.railflowState
  const started = await waitFor(page, () => {
    const s = window.railflow && window.railflow.state();
    return s && s.maze && s.maze.grid && s.maze.grid.length > 0 && s.frame > 10 ? s.frame : 0;
  }, null, 60000, 250);
  if (!check('the page starts the game', started !== null, problems.join('; '))) {
    throw new Error('the game did not start');
  }
  const canvas = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    const r = c.getBoundingClientRect();
    return { cssWidth: r.width, cssHeight: r.height, width: c.width, height: c.height,
             drawable: window.railflow.cellPoints().drawable };
  });
  // The screen's density 2, or lower when software drawing makes the frames late.
  check('the canvas fills the portrait page at the screen\'s pixel density or a step lower',
        canvas.cssWidth === 390 && canvas.cssHeight === 844 && atDensity(canvas, 390, 844) &&
        canvas.drawable[0] === canvas.width && canvas.drawable[1] === canvas.height,
        JSON.stringify(canvas));
  check('the page uses WebGL 2', await page.evaluate(() => typeof WebGL2RenderingContext !== 'undefined'));

  const before = await state(page);
  const path = winningPath(before);
  check('a path from the start to the cell in front of the finish exists', path.length >= 2,
        `finish ${JSON.stringify(before.maze.finish)}, path ${JSON.stringify(path)}`);
  await page.screenshot({ path: join(out, 'portrait-start.png') });

  const touch = fingerOn(await context.newCDPSession(page));
  const lastChainCell = () =>
    page.evaluate(() => {
      const s = window.railflow.state();
      const chain = s.chain || [];
      return chain.length ? chain[chain.length - 1].cell : null;
    });

  const followed = await slideAlong(page, touch, path);
  check('the rail chain follows the finger cell by cell', followed === path.length - 1,
        `${followed} of ${path.length - 1} cells, last chain cell ${JSON.stringify(await lastChainCell())}`);
  await page.screenshot({ path: join(out, 'portrait-drawn.png') });
  await touch('touchEnd', null);

  const won = await levelWon(page, 90000);
  check('lifting the finger lets the drill and the water run, and the level is won', won !== null,
        won ? `levels_won ${won.levels_won}, level text "${won.level_text}"` : JSON.stringify(
          await page.evaluate(() => {
            const s = window.railflow.state();
            return { levels_won: s.levels_won, levels_lost: s.levels_lost, level: s.level_text, frame: s.frame };
          })));
  await page.screenshot({ path: join(out, 'portrait-won.png') });
  const exposed = await page.evaluate(() => window.railflowState);
  check('window.railflowState carries the level text and the levels won',
        exposed && typeof exposed.level_text === 'string' && typeof exposed.levels_won === 'number');

  // The coins are kept: in local storage now, and in the game after a reload.
  const nextLevel = await waitFor(page, () => {
    const s = window.railflow.state();
    return s && s.level_text === 'Level 2' ? s : null;
  }, null, 30000, 250);
  const coins = (nextLevel || (await state(page))).coins;
  await page.evaluate(() => window.railflow.syncSettings());
  const stored = await page.evaluate(() => window.localStorage.getItem('railflow/settings.txt'));
  check('the settings are saved in local storage', stored !== null &&
        stored.startsWith('railflow-settings 1\n') && (coins === 0 || stored.includes(`Coins=${coins}\n`)),
        `coins ${coins}, stored ${JSON.stringify(stored)}`);
  await page.reload();
  const reloaded = await waitFor(page, () => {
    const s = window.railflow && window.railflow.state();
    return s && s.frame > 5 ? s : null;
  }, null, 60000, 250);
  check('after a reload the game has the coins it had', reloaded !== null && reloaded.coins === coins,
        `before ${coins}, after ${reloaded ? reloaded.coins : 'no state'}`);

  // Landscape: the canvas and the game follow the page's size.
  await page.setViewportSize({ width: 844, height: 390 });
  const turned = await waitFor(page, () => {
    const p = window.railflow.cellPoints();
    const c = document.getElementById('canvas');
    const density = c.width / 844;
    return p && p.window[0] === 844 && p.window[1] === 390 && density >= 1 && density <= 2 &&
      c.height === Math.floor(390 * density) && p.drawable[0] === c.width ? p : null;
  }, null, 10000, 100);
  check('turned to landscape, the canvas and the game take the new size', turned !== null,
        JSON.stringify(await page.evaluate(() => {
          const c = document.getElementById('canvas');
          return { canvas: [c.width, c.height], game: window.railflow.cellPoints().window };
        })));
  if (turned) {
    const inside = turned.points.flat().every(([x, y]) => x >= 0 && y >= 0 && x <= 844 && y <= 390);
    check('in landscape the whole board is on the screen', inside);
  }
  await sleep(500);
  await page.screenshot({ path: join(out, 'landscape.png') });

  // The address opener: a new tab for an http(s) address, nothing for anything else.
  const opened = [];
  context.on('page', (tab) => opened.push(tab));
  await context.route('http://railflow.invalid/**', (route) =>
    route.fulfill({ status: 200, contentType: 'text/html', body: '<title>link</title>' }));
  // A tap first, as on the link button: browsers open tabs only right after a user's gesture.
  await page.touchscreen.tap(Math.round(turned ? 820 : 370), 200);
  const handed = await page.evaluate(() => window.railflow.openAddress('http://railflow.invalid/more'));
  const until = Date.now() + 5000;
  while (opened.length === 0 && Date.now() < until) await sleep(50);
  const tab = opened[0] || null;
  if (tab) await tab.waitForLoadState().catch(() => {});
  check('an http address opens in a new tab', handed && tab !== null && tab.url() === 'http://railflow.invalid/more',
        `handed ${handed}, tab ${tab ? tab.url() : 'none'}`);
  if (tab) await tab.close();
  const refused = await page.evaluate(() => [
    window.railflow.openAddress('javascript:alert(1)'),
    window.railflow.openAddress('file:///etc/passwd'),
    window.railflow.openAddress('http://'),
  ]);
  await sleep(300);
  check('other addresses are refused and open nothing', refused.every((r) => r === false) &&
        opened.length === 1, `results ${JSON.stringify(refused)}, tabs ${opened.length}`);

  // A second tab, played by the built-in player: the coins it wins reach this tab's game.
  const second = await context.newPage();
  second.on('pageerror', (error) => problems.push(`second tab: page error: ${error.message}`));
  const coinsBefore = (await state(page)).coins;
  await second.goto(`${server.url}railflow.html?seed=8&autoplay`);
  const secondWon = await waitFor(second, () => {
    const s = window.railflow && window.railflow.state();
    return s && s.levels_won >= 1 && s.coins > 0 ? s : null;
  }, null, 90000, 250);
  const merged = secondWon && await waitFor(page, (want) => {
    const s = window.railflow.state();
    return s.settings && s.settings.Coins === want ? s : null;
  }, secondWon.coins, 5000, 100);
  check('coins won in another tab reach this tab\'s game', merged !== null && secondWon.coins > coinsBefore,
        `this tab had ${coinsBefore}, the other tab has ${secondWon ? secondWon.coins : 'no win'}, ` +
        `this tab now ${JSON.stringify((await state(page)).settings)}`);
  await second.close();

  await checkKeyboardPlay(browser, problems);
  await checkHeldFingerThroughDensityChange(browser, problems);

  // Bad links, in a context of their own (its own local storage): the message, at phone size,
  // and the button that plays the default maze. The first default maze is played by touch.
  const links = await browser.newContext({
    viewport: { width: 390, height: 844 },
    deviceScaleFactor: 2,
    hasTouch: true,
    isMobile: true,
  });
  const linkPage = await links.newPage();
  watchForProblems(linkPage, problems, 'bad link: ');
  for (const [i, link] of BAD_LINKS.entries()) {
    const label = link.query.length > 48 ? link.query.slice(0, 45) + '...' : link.query;
    await linkPage.goto(`${server.url}railflow.html${link.query}`);
    const shown = await problemShown(linkPage);
    check(`${label}: the page names ${link.names} and says why`, shown !== null &&
          shown.names === link.names && shown.reason.includes(link.reason) &&
          shown.reason.length <= 200 && !shown.started, JSON.stringify(shown));
    if (!shown) continue;
    const [left, top, right, bottom] = shown.box;
    check(`${label}: the message fits the phone's screen in a legible size`, left >= 0 && top >= 0 &&
          right <= 390 && bottom <= 844 && shown.fontPixels >= 16 && shown.button[1] >= 44,
          JSON.stringify(shown));
    if (i === 0) await linkPage.screenshot({ path: join(out, 'bad-link.png') });
    await linkPage.tap('#address-problem-play');
    const running = await gameRunning(linkPage, 10);
    const search = await linkPage.evaluate(() => window.location.search);
    check(`${label}: the button plays the default maze`, running !== null &&
          running.maze.grid.length === 7 && running.maze.grid[0].length === 7 &&
          search === (link.after || '') &&
          (await linkPage.evaluate(() => document.getElementById('address-problem').hidden)),
          `address ${JSON.stringify(search)}, ${running ? `maze ${running.maze.grid.length} x ${running.maze.grid[0].length}` : 'no game'}`);
    if (i === 0 && running) {
      const linkTouch = fingerOn(await links.newCDPSession(linkPage));
      const linkPath = winningPath(running);
      const slid = linkPath.length >= 2 ? await slideAlong(linkPage, linkTouch, linkPath) : 0;
      await linkTouch('touchEnd', null);
      const linkWon = slid === linkPath.length - 1 ? await levelWon(linkPage, 90000) : null;
      check(`${label}: the default maze plays by touch and is won`, linkWon !== null,
            `${slid} of ${linkPath.length - 1} cells followed`);
    }
  }
  for (const link of IGNORED_KEYS) {
    await linkPage.goto(`${server.url}railflow.html${link.query}`);
    const running = await gameRunning(linkPage, 5);
    check(`${link.query}: the game starts with the keys it knows`, running !== null && link.state(running) &&
          (await linkPage.evaluate(() => document.getElementById('address-problem').hidden)),
          running ? `seed ${running.seed}, settings ${JSON.stringify(running.settings)}` : 'no game');
  }
  for (const link of MAZE_LINKS) {
    await linkPage.goto(`${server.url}railflow.html${link.query}`);
    const running = await gameRunning(linkPage, 5);
    check(`${link.query}: the page opens the maze the link names`, running !== null && link.state(running),
          running ? `seed ${running.seed}, maze ${running.maze.rows} x ${running.maze.cols}` : 'no game');
  }
  await links.close();

  await checkInstalledApp(problems);
  await checkUpdate(problems);

  check('no errors in the page', problems.length === 0, problems.slice(0, 5).join('; '));
}, close);
console.log(`screenshots: ${out}`);
finish('browser');
