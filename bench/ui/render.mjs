// Time per render of the home and manage screens with 200 sites, in
// chromium (the program's engine is WebKit; measure there through the host
// too). A render is the page's own rebuild of the screen plus the style and
// layout it forces; the goal is under one frame, 16 ms.
//   BRINDLE_UI_MODULES=build/ui/npm/node_modules \
//     node --import ./ui/modules.mjs bench/ui/render.mjs [rounds]
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const ui = path.resolve(here, '../../ui');
const rounds = Number(process.argv[2] ?? 60);
// esbuild comes from the page's own packages, found through ui/modules.mjs.
const { build } = await import('esbuild');

// The real build, with the bench entry beside it under the same policy.
const dist = mkdtempSync(path.join(os.tmpdir(), 'brindle-ui-bench-'));
execFileSync(process.execPath, [path.join(ui, 'build.mjs'), dist], { stdio: 'ignore' });
await build({
  entryPoints: [path.join(here, 'entry.js')],
  bundle: true,
  format: 'esm',
  minify: true,
  outfile: path.join(dist, 'assets/bench.js'),
  loader: { '.jpg': 'file' },
  assetNames: '[name]-[hash]',
  publicPath: '/assets/',
  logLevel: 'warning',
});
const html = readFileSync(path.join(dist, 'index.html'), 'utf8').replace(/\/assets\/index-[^"]+\.js/, '/assets/bench.js');
writeFileSync(path.join(dist, 'index.html'), html);
process.env.BRINDLE_UI_DIST = dist;

const { openPage, startBrowser } = await import('../../ui/tests/support/browser.mjs');
const { manySites } = await import('../../ui/tests/support/fixtures.mjs');

const env = await startBrowser();
const results = [];
try {
  for (const [width, height] of [[1100, 760], [360, 520]]) {
    const page = await openPage(env, { state: { hasPin: true, sites: manySites(200) }, pin: '1234' }, { width, height });
    await page.waitForSelector('.tile');
    await page.evaluate(() => document.fonts.ready);
    // As shipped, then with every tile and list row laid out (no
    // content-visibility), side by side in one run.
    for (const [variant, screen] of [['shipped', 'home'], ['shipped', 'manage'], ['all laid out', 'home'], ['all laid out', 'manage']]) {
      if (variant === 'all laid out' && screen === 'home') {
        await page.addStyleTag({ content: '.tile, .site-list li { content-visibility: visible !important; }' });
      }
      const times = await page.evaluate(
        ({ screen, rounds }) => {
          // The manage screen opens only with the parent's PIN held.
          if (screen === 'manage') window.__bench.openWithPin('1234', 'manage', {}, { name: 'home', params: {} });
          const params = {};
          const out = { build: [], total: [] };
          for (let i = 0; i < rounds + 5; i += 1) {
            const t0 = performance.now();
            window.__bench.showScreen(screen, params);
            const t1 = performance.now();
            void document.body.offsetHeight; // style and layout of the new screen
            const t2 = performance.now();
            if (i >= 5) {
              out.build.push(t1 - t0);
              out.total.push(t2 - t0);
            }
          }
          return out;
        },
        { screen, rounds },
      );
      const stat = (xs) => {
        const s = [...xs].sort((a, b) => a - b);
        return { median: s[Math.floor(s.length / 2)], p95: s[Math.floor(s.length * 0.95)] };
      };
      results.push({ variant, screen, size: `${width}x${height}`, build: stat(times.build), total: stat(times.total) });
    }
    await page.closeAll();
  }
} finally {
  await env.close();
}

const ms = (x) => x.toFixed(2).padStart(6);
console.log(`chromium ${env.browser.version()}, 200 sites, ${rounds} renders each`);
console.log('variant       screen  size      DOM build median   render+layout median   p95     of 16 ms');
for (const r of results) {
  console.log(
    `${r.variant.padEnd(13)} ${r.screen.padEnd(7)} ${r.size.padEnd(9)} ${ms(r.build.median)} ms          ${ms(r.total.median)} ms            ${ms(r.total.p95)} ms  ${((r.total.median / 16) * 100).toFixed(0)}%`,
  );
}
for (const r of results.filter((x) => x.variant === 'shipped')) {
  const other = results.find((x) => x.variant !== 'shipped' && x.screen === r.screen && x.size === r.size);
  console.log(`${r.screen} ${r.size}: all laid out / shipped = ${(other.total.median / r.total.median).toFixed(2)}x`);
}
