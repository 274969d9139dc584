// Where the game page's main thread goes in its first seconds: loads the page in headless
// Chromium as Lighthouse's mobile run sees it (412 x 823 CSS pixels at density 1.75, WebGL in
// software), records a Chromium trace, and prints every main-thread task longer than the
// threshold with what took its time, then how much of the time the tasks would block a phone
// whose CPU is `slowdown` times slower (Lighthouse's mobile profile: 4).
//
//   node web/trace-start.mjs DIST_FOLDER [--seconds 8] [--threshold 8] [--slowdown 4]
//                           [--density 1.75]
//                           [--query '?seed=7'] [--out trace.json]
//
// A measuring tool, not a test: its times depend on the machine and its load.
import { writeFileSync } from 'node:fs';
import { chromium } from 'playwright-core';
import { findChromium } from './tests/chromium.mjs';
import { pageFolderArgs, sleep } from './tests/support.mjs';
import { startServer } from './serve.mjs';

const { dist } = pageFolderArgs('../trace-start.mjs');
const option = (name, fallback) => {
  const at = process.argv.indexOf(`--${name}`);
  return at >= 0 ? process.argv[at + 1] : fallback;
};
const seconds = Number(option('seconds', 8));
const threshold = Number(option('threshold', 8));
const density = Number(option('density', 1.75));
const slowdown = Number(option('slowdown', 4));
const query = option('query', '?seed=7');
const out = option('out', '');

const CATEGORIES = ['devtools.timeline', 'disabled-by-default-devtools.timeline', 'toplevel', 'v8',
                    'v8.execute', 'blink', 'blink.user_timing', 'gpu', 'cc', 'loading'];

async function record() {
  // Lighthouse's own flags: the GPU left as Chromium finds it, WebGL in software.
  const server = await startServer(dist);
  const browser = await chromium.launch({
    executablePath: findChromium(), args: ['--no-sandbox', '--enable-unsafe-swiftshader', '--no-first-run'],
  });
  try {
    const context = await browser.newContext({
      viewport: { width: 412, height: 823 }, deviceScaleFactor: density, isMobile: true, hasTouch: true,
    });
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    const events = [];
    cdp.on('Tracing.dataCollected', ({ value }) => events.push(...value));
    const done = new Promise((resolve) => cdp.once('Tracing.tracingComplete', resolve));
    await cdp.send('Tracing.start', { traceConfig: { includedCategories: CATEGORIES }, transferMode: 'ReportEvents' });
    await page.goto(`${server.url}railflow.html${query}`);
    await sleep(seconds * 1000);
    await cdp.send('Tracing.end');
    const view = await page.evaluate(() => ({
      canvas: [document.getElementById('canvas').width, document.getElementById('canvas').height],
      scale: typeof Module !== 'undefined' && Module._railflow_render_scale ? Module._railflow_render_scale() : null,
    }));
    console.log(`at the end: canvas ${view.canvas.join(' x ')}, board drawn at scale ${view.scale}`);
    await done;
    await context.close();
    return events;
  } finally {
    await browser.close();
    await server.close();
  }
}

// The renderer's main thread: the one that ran the page's navigation start mark.
function mainThread(events) {
  const names = events.filter((e) => e.name === 'thread_name' && e.args?.name === 'CrRendererMain');
  const busiest = new Map();
  for (const e of events) {
    if (names.some((n) => n.pid === e.pid && n.tid === e.tid) && e.dur) {
      const key = `${e.pid}:${e.tid}`;
      busiest.set(key, (busiest.get(key) || 0) + e.dur);
    }
  }
  const [key] = [...busiest.entries()].sort((a, b) => b[1] - a[1])[0];
  const [pid, tid] = key.split(':').map(Number);
  return { pid, tid };
}

// What happened inside a task: its complete events, longest first, each name once.
function inside(task, events) {
  const end = task.ts + task.dur;
  const byName = new Map();
  for (const e of events) {
    if (e === task || !e.dur || e.ts < task.ts || e.ts + e.dur > end) continue;
    let label = e.name;
    if (e.name === 'FunctionCall' && e.args?.data?.functionName) label += ` ${e.args.data.functionName}`;
    if (e.name === 'EvaluateScript' || e.name === 'v8.compile') label += ` ${(e.args?.data?.url || '').split('/').pop()}`;
    byName.set(label, Math.max(byName.get(label) || 0, e.dur));
  }
  return [...byName.entries()].sort((a, b) => b[1] - a[1]).slice(0, 8);
}

const events = await record();
if (out) writeFileSync(out, JSON.stringify({ traceEvents: events }));
const { pid, tid } = mainThread(events);
const onMain = events.filter((e) => e.pid === pid && e.tid === tid && e.ph === 'X');
const start = events.find((e) => e.name === 'navigationStart' && e.pid === pid)?.ts ??
              Math.min(...onMain.map((e) => e.ts));
// The outermost tasks only (a task's runner may record it twice, nested).
const tasks = [];
for (const e of onMain.filter((e) => e.name === 'ThreadControllerImpl::RunTask' || e.name === 'RunTask')
  .sort((a, b) => a.ts - b.ts || b.dur - a.dur)) {
  const last = tasks[tasks.length - 1];
  if (!last || e.ts >= last.ts + last.dur) tasks.push(e);
}
const ms = (us) => (us / 1000).toFixed(1);
let blocking = 0;
let long = 0;
for (const task of tasks) {
  const slowed = (task.dur / 1000) * slowdown;
  if (slowed > 50) {
    blocking += slowed - 50;
    long++;
  }
  if (task.dur / 1000 < threshold) continue;
  console.log(`task at ${ms(task.ts - start)} ms: ${ms(task.dur)} ms` +
              (slowed > 50 ? ` (x${slowdown}: ${slowed.toFixed(0)} ms, blocks ${(slowed - 50).toFixed(0)} ms)` : ''));
  for (const [label, dur] of inside(task, onMain)) console.log(`    ${ms(dur).padStart(7)} ms  ${label}`);
}
const frames = onMain.filter((e) => e.name === 'FireAnimationFrame').length;
// The steady frames: the tasks of the last half of the recording.
const late = tasks.filter((t) => t.ts - start > (seconds * 1e6) / 2).map((t) => t.dur / 1000).sort((a, b) => a - b);
const at = (f) => late[Math.min(late.length - 1, Math.floor(f * late.length))] ?? 0;
console.log(`last ${seconds / 2} s: ${late.length} tasks, median ${at(0.5).toFixed(1)} ms, ` +
            `p90 ${at(0.9).toFixed(1)} ms, longest ${at(1).toFixed(1)} ms`);
console.log(`${tasks.length} tasks, ${frames} animation frames in ${seconds} s; ` +
            `${long} tasks over 50 ms at ${slowdown}x, blocking ${blocking.toFixed(0)} ms`);
