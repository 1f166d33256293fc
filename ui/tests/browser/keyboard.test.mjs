// Every control can be reached and used from the keyboard, shows a focus
// ring, and every button says what it does.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { calls, openPage, startBrowser } from '../support/browser.mjs';
import { withPin } from '../support/fixtures.mjs';

let env;
before(async () => {
  env = await startBrowser();
});
after(() => env?.close());

// Tabs round the page (twice over, as the cycle passes the browser's own
// stops too) and returns each element reached, with its focus outline.
async function tabStops(p, presses) {
  const stops = new Map();
  for (let i = 0; i < presses; i += 1) {
    await p.keyboard.press('Tab');
    const stop = await p.evaluate(() => {
      const e = document.activeElement;
      if (!e || e === document.body) return null;
      const style = getComputedStyle(e);
      return { key: e.id || e.getAttribute('aria-label') || e.textContent.trim(), outline: `${style.outlineStyle} ${style.outlineWidth}` };
    });
    if (stop) stops.set(stop.key, stop);
  }
  return [...stops.values()];
}

const controls = (p) =>
  p.evaluate(() =>
    [...document.querySelectorAll('#app button, #app input, #app select, #app a[href]')].map(
      (e) => e.id || e.getAttribute('aria-label') || e.textContent.trim(),
    ),
  );

for (const [name, setup] of [
  ['home', async () => {}],
  ['toolbar', async (p) => p.click('.tile >> nth=0').then(() => p.evaluate(() => window.__brindleEvent('page', { url: 'https://wildlife.example.org/', host: 'wildlife.example.org', loading: false })))],
  ['manage', async (p) => {
    await p.click('button:has-text("Parent")');
    await p.fill('#pin', '1234');
    await p.click('button[type=submit]');
    await p.waitForSelector('#addr');
    await p.evaluate(() => document.activeElement.blur());
  }],
]) {
  test(`${name}: every control is a tab stop with a visible focus ring`, async () => {
    const p = await openPage(env, withPin({ update: { version: '0.3.0' } }));
    await p.waitForSelector('.card.update');
    await setup(p);
    const stops = await tabStops(p, (await controls(p)).length * 2 + 4);
    const reached = new Set(stops.map((s) => s.key));
    for (const control of await controls(p)) assert.ok(reached.has(control), `${control} is reachable`);
    for (const stop of stops) assert.equal(stop.outline, 'solid 3px', `focus ring on ${stop.key}`);
    assert.deepEqual(p.problems, []);
    await p.closeAll();
  });
}

test('buttons without words carry a label', async () => {
  const p = await openPage(env, withPin());
  await p.waitForSelector('.tile');
  const unlabelled = async () =>
    p.evaluate(() => [...document.querySelectorAll('button')].filter((b) => !b.textContent.trim() && !b.getAttribute('aria-label')).length);
  assert.equal(await unlabelled(), 0);
  await p.click('.tile >> nth=0');
  assert.deepEqual(await p.locator('nav.toolbar button').evaluateAll((bs) => bs.map((b) => b.getAttribute('aria-label'))), [
    'Back', 'Forward', 'Reload', 'Home', 'Sandpiper: protect your phone too',
  ]);
  assert.equal(await unlabelled(), 0);
  await p.closeAll();
});

test('the keyboard alone opens a tile, unlocks and changes the skin', async () => {
  const p = await openPage(env, withPin());
  await p.waitForSelector('.tile');
  await p.locator('button:has-text("Parent")').focus();
  await p.keyboard.press('Enter');
  await p.waitForSelector('#pin');
  await p.waitForFunction(() => document.activeElement?.id === 'pin');
  await p.keyboard.type('1234');
  await p.keyboard.press('Enter');
  await p.waitForSelector('#addr');
  await p.locator('.swatch >> nth=2').focus();
  await p.keyboard.press('Space');
  await p.waitForFunction(() => document.documentElement.dataset.skin === 'sunrise');
  await p.locator('button:has-text("Done")').focus();
  await p.keyboard.press('Enter');
  await p.waitForSelector('.tile');
  await p.locator('.tile >> nth=2').focus();
  await p.keyboard.press('Enter');
  await p.waitForSelector('nav.toolbar');
  assert.equal((await calls(p, 'open_site'))[0].url, 'https://stories.example.net/');
  await p.closeAll();
});
