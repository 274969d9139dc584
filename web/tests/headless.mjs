// The headless game compiled to WebAssembly, run under node: the built-in player wins levels,
// and the state it ends in is byte for byte the native game's for the same seed and frames; the
// levels it plays go into the data folder's level record, whose statistics (--stats) are the
// native game's for the same levels.
//
//   node web/tests/headless.mjs WASM_JS [NATIVE_RAILFLOW]
//
// Prints one line per check and closes with "wasm: N passed, N failed".
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { check, finish } from './support.mjs';

const [wasmJs, nativeBin] = process.argv.slice(2);
if (!wasmJs) {
  console.error('usage: node web/tests/headless.mjs WASM_JS [NATIVE_RAILFLOW]');
  process.exit(2);
}

// Runs one game and returns the state file's text, or null with the reason logged.
function run(command, args, label) {
  const dir = mkdtempSync(join(tmpdir(), 'railflow-web-'));
  try {
    const state = join(dir, 'state.json');
    const result = spawnSync(command, [...args, '--data-dir', join(dir, 'data'), '--state', state], {
      encoding: 'utf8',
      timeout: 120000,
    });
    if (result.status !== 0) {
      console.log(`${label}: exit ${result.status} ${result.signal ?? ''}\n${result.stderr}`);
      return null;
    }
    return readFileSync(state, 'utf8');
  } catch (error) {
    console.log(`${label}: ${error.message}`);
    return null;
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

const node = process.execPath;
// Old emscripten loaders take node's fetch for a browser's and cannot load the .wasm file.
const wasmRun = (args) => run(node, ['--no-experimental-fetch', wasmJs, ...args], 'wasm');

for (const seed of [7, 42, 2024]) {
  const args = ['--headless', '--autoplay', '--frames', '1800', '--seed', String(seed)];
  const text = wasmRun(args);
  let state = null;
  try {
    state = text === null ? null : JSON.parse(text);
  } catch (error) {
    check(`seed ${seed}: wasm state is JSON`, false, error.message);
    continue;
  }
  check(`seed ${seed}: the wasm game runs and writes its state`, state !== null);
  if (state === null) continue;
  check(`seed ${seed}: the built-in player wins in the wasm game`, state.levels_won >= 1,
        `levels_won ${state.levels_won}, levels_lost ${state.levels_lost}`);
  if (nativeBin) {
    const native = run(nativeBin, args, 'native');
    check(`seed ${seed}: the wasm state equals the native state`, native !== null && native === text,
          native === null ? 'native run failed' : native === text ? '' : 'states differ');
  }
}

{
  const args = ['--headless', '--autoplay=cross', '--frames', '1800', '--seed', '1'];
  const text = wasmRun(args);
  const state = text === null ? null : JSON.parse(text);
  check('a crossing path loses in the wasm game', state !== null && state.levels_lost >= 1,
        state === null ? 'no state' : `levels_lost ${state.levels_lost}`);
}

// A won and a lost level in one data folder, then the statistics of its record.
function statsAfterTwoLevels(command, prefix) {
  const dir = mkdtempSync(join(tmpdir(), 'railflow-record-'));
  try {
    const data = join(dir, 'data');
    const games = [['--autoplay', '--seed', '7'], ['--autoplay=cross', '--seed', '1']];
    const states = [];
    for (const game of games) {
      const state = join(dir, 'state.json');
      const played = spawnSync(command, [...prefix, '--headless', ...game, '--frames', '1800',
                                         '--data-dir', data, '--state', state], { encoding: 'utf8', timeout: 120000 });
      if (played.status !== 0) return { problem: `exit ${played.status}: ${played.stderr}` };
      states.push(JSON.parse(readFileSync(state, 'utf8')));
    }
    const stats = spawnSync(command, [...prefix, '--stats', '--data-dir', data], { encoding: 'utf8' });
    if (stats.status !== 0) return { problem: `--stats exit ${stats.status}: ${stats.stderr}` };
    const record = join(data, 'levels.txt');
    return { states, text: stats.stdout, stats: JSON.parse(stats.stdout),
             lines: existsSync(record) ? readFileSync(record, 'utf8').split('\n').length : 0 };
  } catch (error) {
    return { problem: error.message };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

{
  const wasm = statsAfterTwoLevels(node, ['--no-experimental-fetch', wasmJs]);
  if (check('the wasm game keeps a level record', !wasm.problem && wasm.lines > 2, wasm.problem)) {
    const won = wasm.states.reduce((n, s) => n + s.levels_won, 0);
    const lost = wasm.states.reduce((n, s) => n + s.levels_lost, 0);
    check('the record\'s statistics count the levels the wasm game played',
          won >= 1 && lost >= 1 && wasm.stats.levels_won === won && wasm.stats.levels_lost === lost &&
          wasm.stats.lost_by.crossed >= 1 && Object.keys(wasm.stats.fastest_win).length >= 1,
          `played ${won} won, ${lost} lost; stats ${wasm.text}`);
    if (nativeBin) {
      const native = statsAfterTwoLevels(nativeBin, []);
      check('the wasm record\'s statistics equal the native database\'s',
            !native.problem && native.text === wasm.text,
            native.problem ?? (native.text === wasm.text ? '' : `${native.text} vs ${wasm.text}`));
    }
  }
}

{
  const result = spawnSync(node, ['--no-experimental-fetch', wasmJs, '--frames', 'x'], {
    encoding: 'utf8',
  });
  check('a bad option exits with status 2 in the wasm game', result.status === 2,
        `status ${result.status}`);
}

finish('wasm');
