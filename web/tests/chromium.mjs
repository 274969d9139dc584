// Headless Chromium for the browser tests: the one on PATH (chromium, chromium-browser,
// google-chrome), or $RAILFLOW_CHROMIUM, with WebGL 2 drawn in software when there is no GPU.
import { execFileSync } from 'node:child_process';
import { chromium } from 'playwright-core';

export function findChromium() {
  if (process.env.RAILFLOW_CHROMIUM) return process.env.RAILFLOW_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome', 'google-chrome-stable']) {
    try {
      return execFileSync('which', [name], { encoding: 'utf8' }).trim();
    } catch {
      // not this one
    }
  }
  throw new Error('no chromium on PATH (set RAILFLOW_CHROMIUM)');
}

export function launchChromium() {
  return chromium.launch({
    executablePath: findChromium(),
    args: [
      '--disable-gpu',
      '--enable-unsafe-swiftshader',  // WebGL 2 in software when there is no GPU
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--disable-quic',
    ],
  });
}
