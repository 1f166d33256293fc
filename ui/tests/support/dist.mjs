// Where the built page is: BRINDLE_UI_DIST when the build set it, else a
// fresh build into a temporary folder (for running the tests straight from ui/).
import { execFileSync } from 'node:child_process';
import { mkdtempSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const uiDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
let cached = null;

export function distDir() {
  if (cached) return cached;
  if (process.env.BRINDLE_UI_DIST) {
    cached = process.env.BRINDLE_UI_DIST;
  } else {
    cached = mkdtempSync(path.join(os.tmpdir(), 'brindle-ui-'));
    execFileSync(process.execPath, [path.join(uiDir, 'build.mjs'), cached], { stdio: 'ignore' });
  }
  return cached;
}
