// What the browser tests share: their checks and tally, the page folder from the command line,
// the server and Chromium they start, and helpers to wait on and touch the page.
//
// Exports (kept stable; tests in this folder import them):
//   check(name, ok, detail = '')      prints "ok  NAME" or "FAIL NAME: DETAIL", tallies it and
//                                     returns ok
//   tally()                           {passed, failed} so far
//   finish(label)                     prints "LABEL: N passed, N failed" and exits, 0 only if
//                                     nothing failed
//   pageFolderArgs(script, {withOut}) {dist, out} from the command line: DIST_FOLDER (holding
//                                     railflow.html) and, withOut, [--out FOLDER] (default
//                                     DIST_FOLDER/../test-results, created); exits 2 with the
//                                     usage otherwise
//   startBrowser(dist)                {server, browser, close()}: the folder served on a free
//                                     loopback port and headless Chromium
//   runToTheEnd(what, body, cleanup)  awaits body(); a throw fails the check "the WHAT ran to
//                                     the end"; cleanup() runs in any case
//   sleep(ms)
//   waitFor(page, probe, arg, timeoutMs, stepMs = 100)
//                                     polls page.evaluate(probe, arg) until truthy (the value) or
//                                     the time runs out (null)
//   fingerOn(cdp, id = 1)             touch(type, point or null): one finger's touch events
//                                     through the browser's input pipeline
//   controlNamed(page, label, timeoutMs = 5000)
//                                     the HUD control with that label, once the page has it
//   tap(page, touch, label)           a fingertip's tap on the middle of a control; false if none
//   decodePng(buffer)                 {width, height, pixel(x, y) -> [r, g, b]} of an 8-bit RGB or
//                                     RGBA PNG, as Chromium writes its screenshots
//   launchChromium()                  from chromium.mjs
import { existsSync, mkdirSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { inflateSync } from 'node:zlib';
import { startServer } from '../serve.mjs';
import { launchChromium } from './chromium.mjs';

export { launchChromium };

let passed = 0;
let failed = 0;

export function check(name, ok, detail = '') {
  if (ok) passed++;
  else failed++;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}${detail ? ': ' + detail : ''}`);
  return ok;
}

export const tally = () => ({ passed, failed });

export function finish(label) {
  console.log(`${label}: ${passed} passed, ${failed} failed`);
  process.exit(failed === 0 ? 0 : 1);
}

export function pageFolderArgs(script, { withOut = false } = {}) {
  const args = process.argv.slice(2);
  const dist = args.find((a, i) => !a.startsWith('--') && !(i > 0 && args[i - 1] === '--out'));
  if (!dist || !existsSync(join(dist, 'railflow.html'))) {
    console.error(`usage: node web/tests/${script} DIST_FOLDER (holding railflow.html)${withOut ? ' [--out FOLDER]' : ''}`);
    process.exit(2);
  }
  if (!withOut) return { dist };
  const outAt = args.indexOf('--out');
  const out = resolve(outAt >= 0 ? args[outAt + 1] : join(dist, '..', 'test-results'));
  mkdirSync(out, { recursive: true });
  return { dist, out };
}

export async function startBrowser(dist) {
  const server = await startServer(dist);
  const browser = await launchChromium();
  const close = async () => {
    await browser.close();
    await server.close();
  };
  return { server, browser, close };
}

export async function runToTheEnd(what, body, cleanup) {
  try {
    await body();
  } catch (error) {
    check(`the ${what} ran to the end`, false, error.stack || String(error));
  } finally {
    await cleanup();
  }
}

export const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

export async function waitFor(page, probe, arg, timeoutMs, stepMs = 100) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    const value = await page.evaluate(probe, arg);
    if (value) return value;
    if (Date.now() > until) return null;
    await sleep(stepMs);
  }
}

export function fingerOn(cdp, id = 1) {
  return (type, p) =>
    cdp.send('Input.dispatchTouchEvent', {
      type,
      touchPoints: p ? [{ x: p.x, y: p.y, id, radiusX: 4, radiusY: 4, force: 1 }] : [],
    });
}

export async function controlNamed(page, label, timeoutMs = 5000) {
  return waitFor(page, (wanted) => (window.railflow.controls() || []).find((c) => c.label === wanted) || null,
                 label, timeoutMs, 50);
}

// Down, a few frames, up.
export async function tap(page, touch, label) {
  const control = await controlNamed(page, label);
  if (!control) return false;
  const [left, top, right, bottom] = control.rect;
  const at = { x: (left + right) / 2, y: (top + bottom) / 2 };
  await touch('touchStart', at);
  await sleep(80);
  await touch('touchEnd', null);
  await sleep(120);
  return true;
}

export function decodePng(buffer) {
  let at = 8;
  let width = 0;
  let height = 0;
  let channels = 0;
  const data = [];
  while (at < buffer.length) {
    const length = buffer.readUInt32BE(at);
    const type = buffer.toString('ascii', at + 4, at + 8);
    const body = buffer.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0) throw new Error('not an 8-bit, non-interlaced PNG');
      channels = { 2: 3, 6: 4 }[body[9]];
      if (!channels) throw new Error(`PNG colour type ${body[9]}`);
    } else if (type === 'IDAT') {
      data.push(body);
    } else if (type === 'IEND') {
      break;
    }
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const row = y * stride;
    for (let x = 0; x < stride; x++) {
      const left = x >= channels ? pixels[row + x - channels] : 0;
      const up = y > 0 ? pixels[row - stride + x] : 0;
      const corner = x >= channels && y > 0 ? pixels[row - stride + x - channels] : 0;
      let value = line[x];
      if (filter === 1) value += left;
      else if (filter === 2) value += up;
      else if (filter === 3) value += (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - corner;
        const pa = Math.abs(p - left);
        const pb = Math.abs(p - up);
        const pc = Math.abs(p - corner);
        value += pa <= pb && pa <= pc ? left : pb <= pc ? up : corner;
      }
      pixels[row + x] = value & 0xff;
    }
  }
  return {
    width,
    height,
    pixel: (x, y) => {
      const i = y * stride + x * channels;
      return [pixels[i], pixels[i + 1], pixels[i + 2]];
    },
  };
}
