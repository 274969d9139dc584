// The game page's HUD in headless Chromium on a phone-sized touch screen:
//  - the sound starts at a touch, as browsers require (a held AudioContext runs after it), is
//    suspended while the page is hidden and runs again when it is shown;
//  - the menu opens and closes by touch;
//  - a lost level shows its banner in the strip above the board during the 4-second wait;
//  - Retry, tapped during the wait, rebuilds the very same maze (blocks and finish);
//  - the phone vibrates for a loss, and not once the sound is muted (M);
//  - "Share this maze" hands the maze's link to the system's share sheet;
//  - the stats panel opens from the menu and leads back to it;
//  - the levels lost are in the page's level record (its statistics), they stay there after a
//    reload, and Reset progress clears them for good.
// Screenshots go to the output folder (default build/web/test-results).
//
//   node web/tests/hud_test.mjs DIST_FOLDER [--out FOLDER]
//
// Chromium is the one on PATH (chromium, chromium-browser, google-chrome), or $RAILFLOW_CHROMIUM.
// Closes with "hud: N passed, N failed".
import { join } from 'node:path';
import {
  check, controlNamed, decodePng, finish, fingerOn, pageFolderArgs, runToTheEnd, sleep, startBrowser, tap, waitFor,
} from './support.mjs';

const { dist, out } = pageFolderArgs('hud_test.mjs', { withOut: true });

// The loss banner's red (the HUD's fill over whatever is behind it).
const bannerRed = ([r, g, b]) => r > 140 && g < 90 && b < 90 && r - g > 90;

// The share of banner-red pixels in a rectangle of CSS pixels of a screenshot at `density`.
function redShare(png, [left, top, right, bottom], density) {
  let red = 0;
  let all = 0;
  for (let y = Math.round(top * density); y < Math.round(bottom * density); y += 2) {
    for (let x = Math.round(left * density); x < Math.round(right * density); x += 2) {
      all++;
      if (bannerRed(png.pixel(x, y))) red++;
    }
  }
  return all > 0 ? red / all : 0;
}

const state = (page) => page.evaluate(() => window.railflow.state());
const controls = (page) => page.evaluate(() => window.railflow.controls() || []);
const audioState = (page) =>
  page.evaluate(() => (Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none'));

// Records the page's vibrations and shares instead of handing them to a phone.
function recordPhoneServices() {
  window.vibrations = [];
  window.shared = [];
  Object.defineProperty(navigator, 'vibrate', {
    configurable: true,
    value: (pattern) => {
      window.vibrations.push(Array.isArray(pattern) ? pattern : [pattern]);
      return true;
    },
  });
  Object.defineProperty(navigator, 'share', {
    configurable: true,
    value: (data) => {
      window.shared.push(data);
      return Promise.resolve();
    },
  });
}

// Makes the page believe it was hidden or shown, as when the phone switches apps.
function pretendVisibility(page, visibility) {
  return page.evaluate((v) => {
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => v });
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => v === 'hidden' });
    document.dispatchEvent(new Event('visibilitychange'));
  }, visibility);
}

const density = 2;
const { server, browser, close } = await startBrowser(dist);
await runToTheEnd('HUD test', async () => {
  const context = await browser.newContext({
    viewport: { width: 390, height: 844 },
    deviceScaleFactor: density,
    hasTouch: true,
    isMobile: true,
  });
  await context.addInitScript(recordPhoneServices);
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console error: ${message.text()}`);
  });
  const touch = fingerOn(await context.newCDPSession(page), 7);

  // The built-in player draws a path that crosses itself.
  await page.goto(`${server.url}railflow.html?seed=1&autoplay=cross`);
  const started = await waitFor(page, () => {
    const s = window.railflow && window.railflow.state();
    return s && s.maze && s.frame > 10 ? s : null;
  }, null, 60000, 250);
  if (!check('the page starts the game', started !== null, problems.join('; '))) {
    throw new Error('the game did not start');
  }
  check('the first level shows its level text', started.level_text === 'Level 1', started.level_text);
  // Headless Chromium counts every page as already activated by the user (its
  // navigator.userActivation.hasBeenActive is true from the start, whatever --autoplay-policy
  // says), so the game's AudioContext may run at once. The page's part is tested as a phone
  // would see it: the context is held as a browser holds it before a gesture, and a touch must
  // start it, again on a later touch (emscripten's own resume listens to one touchstart only).
  const hold = () => page.evaluate(() => Module.SDL2.audioContext.suspend().then(() => Module.SDL2.audioContext.state));
  const held = await hold();
  check('the sound can be held as before the first gesture', held === 'suspended', held);

  const menuButton = await controlNamed(page, 'Menu');
  check('the menu button is a fingertip tall', menuButton !== null && menuButton.rect[3] - menuButton.rect[1] >= 44,
        JSON.stringify(menuButton));
  await tap(page, touch, 'Menu');
  const opened = await controlNamed(page, 'Close', 3000);
  check('a tap on Menu opens the menu', opened !== null, JSON.stringify(await controls(page)));
  const running = await waitFor(page, () => Module.SDL2.audioContext.state === 'running', null, 3000);
  check('a touch starts the sound', running !== null, await audioState(page));
  await sleep(200);
  await page.screenshot({ path: join(out, 'hud-menu.png') });
  const heldAgain = await hold();
  await tap(page, touch, 'Close');
  const closed = await waitFor(page, () => !(window.railflow.controls() || []).some((c) => c.label === 'Close'),
                               null, 3000);
  check('a tap on Close closes it', closed !== null);
  const runningAgain = await waitFor(page, () => Module.SDL2.audioContext.state === 'running', null, 3000);
  check('a later touch starts held sound too', heldAgain === 'suspended' && runningAgain !== null,
        await audioState(page));

  await pretendVisibility(page, 'hidden');
  const suspended = await waitFor(page, () => Module.SDL2.audioContext.state === 'suspended', null, 3000);
  await pretendVisibility(page, 'visible');
  const resumed = await waitFor(page, () => Module.SDL2.audioContext.state === 'running', null, 3000);
  check('the sound is suspended while the page is hidden and runs again when shown',
        suspended !== null && resumed !== null, await audioState(page));

  // The banner's place: the row under the Menu button, above the board.
  const menu = await controlNamed(page, 'Menu');
  const row = [0, menu.rect[3], 390, menu.rect[3] + (menu.rect[3] - menu.rect[1]) + 16];
  const quiet = decodePng(await page.screenshot());
  const redBefore = redShare(quiet, row, density);

  const lost = await waitFor(page, () => {
    const s = window.railflow.state();
    return s.levels_lost >= 1 ? s : null;
  }, null, 60000, 50);
  if (!check('the crossing path loses the level', lost !== null)) throw new Error('no loss');
  await sleep(250);
  const shot = await page.screenshot({ path: join(out, 'hud-loss.png') });
  const redAfter = redShare(decodePng(shot), row, density);
  check('during the wait a red banner fills the strip above the board', redBefore < 0.02 && redAfter > 0.12,
        `red share of the banner row: ${redBefore.toFixed(3)} before, ${redAfter.toFixed(3)} after the loss`);
  const felt = await page.evaluate(() => window.vibrations);
  check('the phone vibrates for the loss', felt.some((p) => p.length === 1 && p[0] >= 100), JSON.stringify(felt));

  const retry = await controlNamed(page, 'Retry', 1000);
  if (check('there is a Retry button a fingertip tall', retry !== null && retry.rect[3] - retry.rect[1] >= 44)) {
    const maze = (s) => JSON.stringify({ grid: s.maze.grid, finish: s.maze.finish });
    const lostMaze = maze(lost);
    await tap(page, touch, 'Retry');
    // A retried level starts again (OnStart is raised once more); on a loaded machine the
    // built-in player may have drawn on before a poll sees the short chain, so the count tells.
    const rebuilt = await waitFor(page, (before) => {
      const s = window.railflow.state();
      return s.frame > before.frame && (s.events.OnStart > before.starts || s.chain.length <= 2) ? s : null;
    }, { frame: lost.frame, starts: lost.events.OnStart }, 3000, 50);
    check('Retry by touch rebuilds the very same maze', rebuilt !== null && maze(rebuilt) === lostMaze &&
          rebuilt.levels_lost === lost.levels_lost,
          rebuilt ? `${maze(rebuilt)} after, ${lostMaze} before` : 'no rebuild');
  }

  await page.keyboard.press('m');
  const muted = await waitFor(page, () => window.railflow.state().settings.Volume === 0, null, 3000);
  check('M mutes the sound', muted !== null, JSON.stringify((await state(page)).settings));
  const feltBefore = (await page.evaluate(() => window.vibrations)).length;
  const lostAgain = await waitFor(page, (n) => window.railflow.state().levels_lost > n ? true : null,
                                  (await state(page)).levels_lost, 60000, 100);
  const feltAfter = (await page.evaluate(() => window.vibrations)).length;
  check('muted, a loss no longer vibrates', lostAgain !== null && feltAfter === feltBefore,
        `${feltAfter - feltBefore} vibrations while muted`);

  await tap(page, touch, 'Menu');
  if (check('the menu has "Share this maze"', (await controlNamed(page, 'Share this maze', 2000)) !== null)) {
    await tap(page, touch, 'Share this maze');
    const shared = await waitFor(page, () => (window.shared.length ? window.shared : null), null, 3000);
    const seed = (await state(page)).seed;
    check('Share this maze hands the maze\'s link to the share sheet',
          shared !== null && typeof shared[0].url === 'string' && shared[0].url.includes(`seed=${seed}`),
          JSON.stringify(shared));
  }

  // The menu's stats panel; Back leads to the menu.
  await tap(page, touch, 'Stats');
  const back = await controlNamed(page, 'Back', 3000);
  if (check('Stats opens the stats panel', back !== null && back.rect[3] - back.rect[1] >= 44)) {
    await sleep(200);
    await page.screenshot({ path: join(out, 'hud-stats.png') });
    await tap(page, touch, 'Back');
    check('Back returns to the menu', (await controlNamed(page, 'Daily maze', 3000)) !== null);
  }
  await tap(page, touch, 'Close');

  // The level record: every loss of this page is in its statistics, and they survive a reload
  // (a page that plays no level of its own, so that nothing is added meanwhile).
  const lostHere = (await state(page)).levels_lost;
  const recorded = await page.evaluate(() => window.railflow.stats());
  check('the stats count the levels the page lost',
        lostHere >= 1 && recorded.levels_lost >= lostHere && recorded.lost_by.crossed >= lostHere &&
        recorded.levels_started >= recorded.levels_played, `${lostHere} lost: ${JSON.stringify(recorded)}`);
  const stored = await page.evaluate(() => localStorage.getItem('railflow/levels.txt') || '');
  const storedLosses = stored.split('\n').filter((line) => line.startsWith('lost\t')).length;
  check('every loss is in local storage while the page runs, before it is left',
        storedLosses >= lostHere, `${storedLosses} stored, ${lostHere} lost`);
  const reloadedStats = async () => {
    await page.goto(`${server.url}railflow.html?seed=1`);
    await waitFor(page, () => {
      const s = window.railflow && window.railflow.state();
      return s && s.maze && s.frame > 10 ? s : null;
    }, null, 60000, 250);
    return page.evaluate(() => window.railflow.stats());
  };
  const kept = await reloadedStats();
  check('the level record survives a reload',
        kept !== null && kept.levels_lost >= recorded.levels_lost && kept.levels_won === recorded.levels_won,
        `${JSON.stringify(recorded)} then ${JSON.stringify(kept)}`);
  await tap(page, touch, 'Menu');
  await tap(page, touch, 'Reset progress');
  if (check('Reset progress asks first', (await controlNamed(page, 'Reset', 3000)) !== null)) {
    await tap(page, touch, 'Reset');
    await controlNamed(page, 'Close', 3000);
    await tap(page, touch, 'Close');
  }
  const reset = await page.evaluate(() => window.railflow.stats());
  const resetKept = await reloadedStats();
  check('Reset progress clears the level record, also after a reload',
        reset.levels_played === 0 && resetKept !== null && resetKept.levels_played === 0 &&
        resetKept.levels_lost === 0 && resetKept.coins === 0,
        `${JSON.stringify(reset)} then ${JSON.stringify(resetKept)}`);

  check('no errors in the page', problems.length === 0, problems.slice(0, 5).join('; '));
}, close);
console.log(`screenshots: ${out}`);
finish('hud');
