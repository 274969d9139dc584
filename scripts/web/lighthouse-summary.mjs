// Prints what Lighthouse's performance reports say about the game page: per run the score and
// its metrics, then their medians and the first run's diagnostics (main-thread work, long tasks,
// the scripts' start-up, what the largest paint waited for).
//
//   node scripts/web/lighthouse-summary.mjs REPORT.json...
import { readFileSync } from 'node:fs';

const METRICS = [
  ['FCP', 'first-contentful-paint'],
  ['LCP', 'largest-contentful-paint'],
  ['TBT', 'total-blocking-time'],
  ['SI', 'speed-index'],
  ['TTI', 'interactive'],
  ['CLS', 'cumulative-layout-shift'],
];

const reports = process.argv.slice(2).map((path) => JSON.parse(readFileSync(path, 'utf8')));
if (reports.length === 0) {
  console.error('usage: node scripts/web/lighthouse-summary.mjs REPORT.json...');
  process.exit(2);
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor((sorted.length - 1) / 2)];
};
const score = (report) => Math.round(100 * report.categories.performance.score);
const metric = (report, id) => report.audits[id].numericValue;
const shown = (id, value) => (id === 'cumulative-layout-shift' ? value.toFixed(3) : `${Math.round(value)} ms`);

function line(label, scoreValue, values) {
  return `${label}: performance ${scoreValue}; ` +
    METRICS.map(([name, id], i) => `${name} ${shown(id, values[i])}`).join(', ');
}

reports.forEach((report, i) => {
  console.log(line(`run ${i + 1}`, score(report), METRICS.map(([, id]) => metric(report, id))));
});
console.log(line('median', median(reports.map(score)),
                 METRICS.map(([, id]) => median(reports.map((report) => metric(report, id))))));

const first = reports[0];
const items = (id) => first.audits[id]?.details?.items ?? [];
console.log(`Lighthouse ${first.lighthouseVersion}, ${first.environment.hostUserAgent}`);
console.log(`main-thread work ${first.audits['mainthread-work-breakdown'].displayValue}: ` +
            items('mainthread-work-breakdown').map((item) => `${item.groupLabel} ${Math.round(item.duration)} ms`)
              .join(', '));
console.log(`long tasks (${items('long-tasks').length}): ` +
            items('long-tasks').map((task) => `${Math.round(task.duration)} ms at ${Math.round(task.startTime)} ms ` +
                                             `(${task.url.split('/').pop()})`).join('; '));
console.log('script start-up: ' + items('bootup-time').map((item) =>
  `${item.url.split('/').pop()} ${Math.round(item.total)} ms (evaluation ${Math.round(item.scripting)} ms)`).join('; '));
console.log(`transferred ${first.audits['total-byte-weight'].displayValue}; ` +
            `render-blocking: ${items('render-blocking-resources').length}; ` +
            `unused JavaScript: ${first.audits['unused-javascript'].displayValue ?? 'none'}`);
const lcp = first.audits['largest-contentful-paint-element']?.details?.items ?? [];
const element = lcp[0]?.items?.[0]?.node?.nodeLabel;
const phases = (lcp[1]?.items ?? []).map((phase) => `${phase.phase} ${Math.round(phase.timing)} ms`).join(', ');
if (element) console.log(`largest paint: ${element}; ${phases}`);
