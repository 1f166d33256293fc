// Every control can be reached and used from the keyboard, shows a focus
// ring, and every button says what it does; what assistive technology is
// told, and when.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { calls, pageSuite, unlockManage } from '../support/page-suite.mjs';
import { SITES, manySites, withPin } from '../support/fixtures.mjs';

const { page } = pageSuite();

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
  ['card for a page that did not load', async (p) => {
    await p.click('.tile >> nth=0');
    await p.evaluate(() => window.__brindleEvent('unreachable', { url: 'https://wildlife.example.org/', host: 'wildlife.example.org' }));
    await p.waitForSelector('.card.calm');
  }],
  ['site dialog, asked again and again', async (p) => {
    await p.click('.tile >> nth=0');
    await p.evaluate(() => window.__brindleEvent('dialog', { id: 1, kind: 'prompt', host: 'wildlife.example.org', text: 'Name?', value: '', repeated: 3 }));
    await p.waitForSelector('.card.dialog');
  }],
  ['manage', async (p) => {
    await unlockManage(p);
    await p.evaluate(() => document.activeElement.blur());
  }],
]) {
  test(`${name}: every control is a tab stop with a visible focus ring`, async () => {
    const p = await page(withPin({ update: { version: '0.3.0' } }));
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
  const p = await page(withPin());
  const unlabelled = async () =>
    p.evaluate(() => [...document.querySelectorAll('button')].filter((b) => !b.textContent.trim() && !b.getAttribute('aria-label')).length);
  assert.equal(await unlabelled(), 0);
  await p.click('.tile >> nth=0');
  await p.waitForSelector('nav.toolbar'); // with the host's first report of the site
  assert.deepEqual(await p.locator('nav.toolbar button').evaluateAll((bs) => bs.map((b) => b.getAttribute('aria-label'))), [
    'Back', 'Forward', 'Reload', 'Home',
  ]);
  assert.equal(await unlabelled(), 0);
  await p.closeAll();
});

test('the keyboard alone opens a tile, unlocks and changes the skin', async () => {
  const p = await page(withPin());
  await p.locator('button:has-text("Parent")').focus();
  await p.keyboard.press('Enter');
  await p.waitForSelector('#pin');
  await p.waitForFunction(() => document.activeElement?.id === 'pin');
  await p.keyboard.type('1234');
  await p.keyboard.press('Enter');
  // Each redraw of the screen hands the focus to its control a moment later
  // (the address field, then the swatch picked); moving on before that would
  // race it.
  await p.waitForFunction(() => document.activeElement?.id === 'addr');
  await p.locator('.swatch >> nth=2').focus();
  await p.keyboard.press('Space');
  await p.waitForFunction(() => document.documentElement.dataset.skin === 'sunrise');
  await p.waitForFunction(() => document.activeElement?.matches('.swatch[aria-pressed="true"]'));
  await p.locator('button:has-text("Done")').focus();
  await p.keyboard.press('Enter');
  await p.waitForSelector('.tile');
  await p.locator('.tile >> nth=2').focus();
  await p.keyboard.press('Enter');
  await p.waitForSelector('nav.toolbar');
  assert.equal((await calls(p, 'open_site'))[0].url, 'https://stories.example.net/');
  await p.closeAll();
});

// After a tile, the site has the keyboard once loaded (when the tile was
// pressed with a key); Home puts the focus back on the tile, once.
for (const [how, open, ring] of [
  ['a key', (p) => p.locator('.tile >> nth=1').focus().then(() => p.keyboard.press('Enter')), 'solid'],
  ['the pointer', (p) => p.click('.tile >> nth=1'), 'none'],
]) {
  test(`a tile opened with ${how}: the site's focus once loaded, then its tile's focus at Home`, async () => {
    const p = await page(withPin({ update: { version: '0.3.0' }, hold: ['check_update'] }));
    await open(p);
    await p.waitForSelector('nav.toolbar');
    const report = (loading) => p.evaluate((l) => window.__brindleEvent('page', { url: 'https://maths.example.com/', host: 'maths.example.com', loading: l }), loading);
    await report(true);
    assert.equal((await calls(p, 'focus_content')).length, 0);
    await report(false);
    await report(true);
    await report(false);
    assert.equal((await calls(p, 'focus_content')).length, ring === 'solid' ? 1 : 0);

    await p.click('button[aria-label="Home"]');
    await p.waitForSelector('main.home');
    const focus = () => p.evaluate(() => {
      const e = document.activeElement;
      return { domain: e?.querySelector('.tile-domain')?.textContent.replaceAll('\u200B', '') ?? null, outline: getComputedStyle(e).outlineStyle };
    });
    await p.waitForFunction(() => document.activeElement?.classList.contains('tile'));
    assert.deepEqual(await focus(), { domain: SITES[1].domain, outline: ring });
    // After a tap the ring comes with the first key.
    await p.keyboard.press('Shift');
    assert.deepEqual(await focus(), { domain: SITES[1].domain, outline: 'solid' });
    // Only once: the next drawing of home leaves the focus be.
    await p.click('.top-actions button.square');
    await p.waitForTimeout(50);
    assert.equal(await p.evaluate(() => document.activeElement?.classList.contains('tile')), false);
    await p.closeAll();
  });
}

test('Home focuses a tile far down the list, built with the screen and in view', async () => {
  const sites = manySites(200);
  const p = await page(withPin({ state: { sites } }));
  await p.waitForFunction(() => document.querySelectorAll('.tile').length === 200);
  await p.click('.tile >> nth=170');
  await p.click('button[aria-label="Home"]');
  await p.waitForFunction(() => document.activeElement?.classList.contains('tile'));
  const tile = await p.evaluate(() => {
    const e = document.activeElement;
    const box = e.getBoundingClientRect();
    return { domain: e.querySelector('.tile-domain').textContent.replaceAll('\u200B', ''), inView: box.top >= 0 && box.bottom <= innerHeight };
  });
  assert.deepEqual(tile, { domain: sites[170].domain, inView: true });
  await p.closeAll();
});

test('Escape cancels the PIN prompt, back to where it was asked from', async () => {
  const p = await page(withPin());
  for (const [from, setup, opener, back] of [
    ['home', async () => {}, 'button:has-text("Parent")', 'main.home'],
    ['the blocked card', async () => {
      await p.click('.tile >> nth=0');
      await p.evaluate(() => window.__brindleEvent('blocked', 'elsewhere.example', { url: 'https://elsewhere.example/' }));
    }, 'button:has-text("Parent: add this site")', '.card.calm'],
  ]) {
    await setup();
    for (const focus of ['field', 'nothing']) {
      await p.click(opener);
      await p.waitForFunction(() => document.activeElement?.id === 'pin');
      if (focus === 'nothing') await p.evaluate(() => document.activeElement.blur());
      await p.keyboard.press('Escape');
      await p.waitForSelector(back);
      assert.equal(await p.locator('#pin').count(), 0, `${from}, focus on ${focus}`);
    }
  }
  // Escape on the screen that follows does nothing more.
  await p.keyboard.press('Escape');
  assert.ok(await p.isVisible('nav.toolbar'));
  assert.deepEqual(await calls(p, 'check_pin'), []);
  await p.closeAll();
});

test('the removal dialog from the keyboard: Cancel has the focus, Escape returns it to Remove', async () => {
  const p = await page(withPin());
  await unlockManage(p);
  assert.deepEqual(await p.locator('.site-list button').evaluateAll((bs) => bs.map((b) => b.getAttribute('aria-label'))), [
    'Remove Wildlife Park',
    'Remove maths games',
    'Remove Story Time',
  ]);
  await p.locator('.site-list button >> nth=2').focus();
  await p.keyboard.press('Enter');
  await p.waitForSelector('dialog[open]');
  assert.equal(await p.evaluate(() => document.activeElement?.textContent), 'Cancel');
  await p.keyboard.press('Escape');
  await p.waitForSelector('dialog', { state: 'detached' });
  assert.equal(await p.evaluate(() => document.activeElement?.getAttribute('aria-label')), 'Remove Story Time');
  await p.keyboard.press('Enter');
  await p.keyboard.press('Tab');
  await p.keyboard.press('Enter');
  await p.waitForFunction(() => document.querySelectorAll('.site-list li').length === 2);
  assert.deepEqual(await calls(p, 'remove_site'), [{ pin: '1234', domain: 'stories.example.net' }]);
  await p.closeAll();
});

test('calm cards announce their message, not their buttons', async () => {
  const p = await page(withPin());
  await p.click('.tile >> nth=0');
  for (const [card, event, payload] of [
    ['blocked', 'blocked', 'ads.example.com'],
    ['unreachable', 'unreachable', { url: 'https://wildlife.example.org/', host: 'wildlife.example.org' }],
  ]) {
    await p.evaluate(([name, value]) => window.__brindleEvent(name, value), [event, payload]);
    await p.waitForSelector('.card.calm h1');
    const alerts = await p.locator('[role=alert]').evaluateAll((as) =>
      as.map((a) => ({ heading: !!a.querySelector('h1'), host: !!a.querySelector('.blocked-host'), texts: a.querySelectorAll('p').length, buttons: a.querySelectorAll('button').length })),
    );
    assert.deepEqual(alerts, [{ heading: true, host: true, texts: 2, buttons: 0 }], card);
    await p.click('.card button:has-text("Try again"), .card button:has-text("Back to the page")');
    await p.waitForSelector('nav.toolbar:only-child');
  }
  await p.closeAll();
});

test('each language is offered in its own language', async () => {
  const p = await page(withPin());
  await unlockManage(p);
  const options = await p.locator('#lang button').evaluateAll((os) => os.map((o) => [o.dataset.value, o.getAttribute('lang'), o.getAttribute('dir')]));
  assert.deepEqual(options[0], ['', null, null]);
  for (const [code, lang, dir] of options.slice(1)) {
    assert.equal(lang, code);
    assert.equal(dir, ['ar', 'ur'].includes(code) ? 'rtl' : null, code);
  }
  await p.closeAll();
});

// A live region announces changes, not what it held when it appeared: the
// status line has to be in the document, empty, before its text arrives.
test('a status line is in place empty before its text arrives', async () => {
  const p = await page(withPin());
  await p.evaluate(() => {
    window.__statusWhenAdded = [];
    new MutationObserver((records) => {
      for (const record of records) {
        for (const node of record.addedNodes) {
          if (node.nodeType !== 1) continue;
          for (const line of node.querySelectorAll('[role=status]')) window.__statusWhenAdded.push(line.textContent);
        }
      }
    }).observe(document.getElementById('app'), { childList: true, subtree: true });
  });
  await unlockManage(p);
  await p.fill('#addr', 'zoo.example.org');
  await p.keyboard.press('Enter');
  await p.waitForSelector('[role=status]:has-text("zoo.example.org added.")');
  await p.fill('#newpin', '5678');
  await p.fill('#newpin2', '5678');
  await p.keyboard.press('Enter');
  await p.waitForSelector('[role=status]:has-text("PIN changed.")');
  const seen = await p.evaluate(() => window.__statusWhenAdded);
  assert.ok(seen.length >= 6, `${seen.length} status lines seen`);
  assert.deepEqual(seen.filter(Boolean), []);
  await p.closeAll();
});
