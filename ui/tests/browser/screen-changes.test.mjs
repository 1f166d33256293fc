// What a screen change does with the keyboard and what it shows: where the
// focus lands, domains as people read them, the way back from "Parent: add
// this site", the lock-out resting the PIN prompt, Back and Forward dimmed
// when they lead nowhere, and words that say what a button does.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { calls, pageSuite, text, unlockManage } from '../support/page-suite.mjs';
import { SITES, withPin } from '../support/fixtures.mjs';

const { page } = pageSuite();

const PAGE = { url: 'https://wildlife.example.org/owls', host: 'wildlife.example.org', loading: false };
// What the focused control says: its label, or a tile's name.
const FOCUSED = () => {
  const e = document.activeElement;
  if (!e || e === document.body) return null;
  return e.querySelector('.tile-name')?.textContent ?? (e.getAttribute('aria-label') || e.textContent.trim());
};
const focused = (p) => p.evaluate(FOCUSED);
// Polled from here: the page's policy allows no string evaluation in it.
async function waitFocus(p, want) {
  for (let i = 0; i < 40 && (await focused(p)) !== want; i++) await p.waitForTimeout(50);
}

async function browse(p) {
  await p.click('.tile >> nth=0');
  await p.evaluate((page) => window.__brindleEvent('page', page), PAGE);
  await p.waitForSelector('.where .host');
}

test('every screen change puts the focus on its main action', async () => {
  const cases = [
    ['blocked, with a page to go back to', async (p) => {
      await browse(p);
      await p.evaluate(() => window.__brindleEvent('blocked', 'elsewhere.example', { url: 'https://elsewhere.example/' }));
    }, 'Back to the page'],
    ['blocked, with no page yet', async (p) => {
      await p.evaluate(() => (window.__host.fail.open_site = 'not_in_list'));
      await p.click('.tile >> nth=0');
    }, 'Home'],
    ['the load-failure card', async (p) => {
      await browse(p);
      await p.evaluate((page) => window.__brindleEvent('unreachable', { url: page.url, host: page.host }), PAGE);
    }, 'Try again'],
    ['home after a site', async (p) => {
      await browse(p);
      await p.click('nav.toolbar button[aria-label=Home]');
    }, 'Wildlife Park'],
    ['home after Done', async (p) => {
      await unlockManage(p);
      await p.click('button:has-text("Done")');
    }, 'Wildlife Park'],
    ['home after Cancel on the PIN prompt', async (p) => {
      await p.click('.top-actions button:not(.square)');
      await p.click('button:has-text("Cancel")');
    }, 'Parent'],
    ['home after the theme button', async (p) => {
      await p.click('.top-actions .square');
    }, 'Switch to light mode'],
  ];
  for (const [what, change, want] of cases) {
    const p = await page(withPin());
    await change(p);
    await waitFocus(p, want);
    assert.equal(await focused(p), want, what);
    assert.deepEqual(p.problems, [], what);
    await p.closeAll();
  }
});

test('the blocked card keeps the toolbar, as the load-failure card does', async () => {
  const p = await page(withPin());
  await browse(p);
  await p.evaluate(() => window.__brindleEvent('blocked', 'elsewhere.example', { url: 'https://elsewhere.example/' }));
  await p.waitForSelector('.under-toolbar > nav.toolbar + main .card.calm');
  assert.equal(await text(p, '.where.not-opened .host'), 'elsewhere.example');
  // Back shows the child's page again, under the strip.
  await p.click('nav.toolbar button[aria-label=Back]');
  await p.waitForSelector('nav.toolbar:only-child');
  assert.deepEqual((await calls(p, 'show_interface')).at(-1), { full: false });
  await p.closeAll();
});

test('domains are shown as people read them, coded where a label could deceive', async () => {
  const sites = [
    { name: 'Bücher', url: 'https://xn--bcher-kva.example/', domain: 'xn--bcher-kva.example', shown: 'bücher.example', coded: false },
    { name: 'Pay', url: 'https://xn--pypal-4ve.example/', domain: 'xn--pypal-4ve.example', shown: 'xn--pypal-4ve.example', coded: true },
  ];
  const p = await page(withPin({ state: { sites } }));
  const tileDomains = () => p.locator('.tile-domain').evaluateAll((ds) => ds.map((d) => d.textContent.replaceAll('\u200B', '')));
  assert.deepEqual(await tileDomains(), ['bücher.example', 'xn--pypal-4ve.example']);
  // No note for the child.
  assert.equal(await p.locator('.coded-note').count(), 0);

  await p.click('.tile >> nth=0');
  await p.evaluate(() => window.__brindleEvent('page', { url: 'https://kids.xn--bcher-kva.example/', host: 'kids.xn--bcher-kva.example', shown: 'kids.bücher.example', loading: false }));
  assert.equal(await text(p, '.where .host'), 'kids.bücher.example');
  await p.evaluate(() => window.__brindleEvent('blocked', 'xn--caf-dma.example', { url: 'https://xn--caf-dma.example/', shown: 'café.example' }));
  await p.waitForSelector('.card.calm');
  assert.equal((await text(p, '.blocked-host')).replaceAll('\u200B', ''), 'café.example');
  await p.click('nav.toolbar button[aria-label=Home]');

  await unlockManage(p);
  const rows = await p.locator('.site-list li').evaluateAll((ls) =>
    ls.map((l) => [l.querySelector('.domain').textContent.replaceAll('\u200B', ''), l.querySelector('.coded-note')?.textContent ?? null]),
  );
  assert.deepEqual(rows, [
    ['bücher.example', null],
    ['xn--pypal-4ve.example', 'Shown in coded form: this name mixes alphabets or looks like another site’s name.'],
  ]);
  // Nothing absent is written out as a word.
  assert.doesNotMatch(await p.locator('main').innerText(), /\bnull\b|\bundefined\b/);
  // Removing still names the stored domain.
  await p.click('.site-list li >> nth=1 >> button');
  await p.click('dialog button.primary');
  await p.waitForFunction(() => window.__host.callsOf('remove_site').length === 1);
  assert.deepEqual(await calls(p, 'remove_site'), [{ pin: '1234', domain: 'xn--pypal-4ve.example' }]);
  await p.closeAll();
});

test('"Parent: add this site", then Done: the child goes on to the page now allowed, or to the new site', async () => {
  for (const [what, refusedOpen, opened] of [
    ['the refused page is allowed now', false, ['https://wildlife.example.org/', 'https://elsewhere.example/deep/page']],
    ['the parent added another site', true, ['https://wildlife.example.org/', 'https://elsewhere.example/deep/page', 'https://other.example/']],
  ]) {
    const p = await page(withPin());
    await browse(p);
    await p.evaluate(() => window.__brindleEvent('blocked', 'elsewhere.example', { url: 'https://elsewhere.example/deep/page' }));
    await p.click('button:has-text("Parent: add this site")');
    await p.fill('#pin', '1234');
    await p.click('button[type=submit]');
    await p.waitForSelector('#addr');
    assert.equal(await p.inputValue('#addr'), 'elsewhere.example');
    if (refusedOpen) {
      await p.fill('#addr', 'other.example');
      // The fake host opens only saved start addresses' pages.
    }
    await p.click('button:has-text("Add site")');
    await p.waitForSelector('.ok-msg:has-text("added")');
    await p.click('button:has-text("Done")');
    await p.waitForFunction((n) => window.__host.callsOf('open_site').length === n, opened.length);
    assert.deepEqual((await calls(p, 'open_site')).map((c) => c.url), opened, what);
    await p.waitForSelector('nav.toolbar:only-child');
    await p.closeAll();
  }
  // Done without adding anything: home, as always.
  const p = await page(withPin());
  await browse(p);
  await p.evaluate(() => window.__brindleEvent('blocked', 'elsewhere.example', { url: 'https://elsewhere.example/' }));
  await p.click('button:has-text("Parent: add this site")');
  await p.fill('#pin', '1234');
  await p.click('button[type=submit]');
  await p.click('button:has-text("Done")');
  await p.waitForSelector('main.home');
  assert.equal((await calls(p, 'open_site')).length, 1);
  await p.closeAll();
});

test('the lock-out rests the PIN field and button with the countdown; one try before it, a warning', async () => {
  const p = await page(withPin());
  await p.click('.top-actions button:not(.square)');
  for (let i = 0; i < 3; i += 1) {
    await p.fill('#pin', '0000');
    await p.click('button[type=submit]');
    await p.waitForFunction((n) => window.__host.callsOf('get_state').length >= n, i + 2);
    await p.waitForSelector('.error:has-text("That PIN isn\'t right.")');
    assert.equal(await p.locator('.error:has-text("One more")').count(), 0);
  }
  await p.fill('#pin', '0000');
  await p.click('button[type=submit]');
  await p.waitForSelector('.error:has-text("That PIN isn\'t right. One more wrong PIN locks the PIN for a minute.")');
  await p.fill('#pin', '0000');
  await p.click('button[type=submit]');
  await p.waitForSelector('.error:has-text("Please wait 60 seconds")');
  assert.equal(await p.isDisabled('#pin'), true);
  assert.equal(await p.isDisabled('button[type=submit]'), true);
  assert.equal(await p.getAttribute('#pin', 'aria-describedby'), 'pin-error');
  // The wait ends: both wake and the field takes the keyboard.
  await p.evaluate(() => (window.__host.state.lockedSeconds = 0));
  await p.click('button:has-text("Cancel")');
  await p.click('.top-actions button:not(.square)');
  assert.equal(await p.isDisabled('#pin'), false);
  await p.closeAll();

  // Opened during a lock-out, the prompt rests from the start.
  const q = await page(withPin({ state: { lockedSeconds: 2 } }));
  await q.click('.top-actions button:not(.square)');
  await q.waitForSelector('.error:has-text("Please wait 2 seconds")');
  assert.equal(await q.isDisabled('#pin'), true);
  await q.waitForFunction(() => !document.getElementById('pin').disabled, null, { timeout: 5000 });
  await q.waitForFunction(() => document.activeElement?.id === 'pin');
  await q.closeAll();
});

test('Back and Forward are dimmed when they lead nowhere, and then do nothing', async () => {
  const p = await page(withPin());
  await p.click('.tile >> nth=0');
  const state = () =>
    p.locator('nav.toolbar button.tool').evaluateAll((bs) => bs.slice(0, 2).map((b) => [b.getAttribute('aria-label'), b.getAttribute('aria-disabled') === 'true', b.classList.contains('dim')]));
  for (const [canGoBack, canGoForward] of [[false, false], [true, false], [false, true], [true, true]]) {
    await p.evaluate(([b, f]) => window.__brindleEvent('page', { url: 'https://wildlife.example.org/', host: 'wildlife.example.org', loading: false, canGoBack: b, canGoForward: f }), [canGoBack, canGoForward]);
    assert.deepEqual(await state(), [['Back', !canGoBack, !canGoBack], ['Forward', !canGoForward, !canGoForward]]);
  }
  await p.evaluate(() => window.__brindleEvent('page', { url: 'https://wildlife.example.org/', host: 'wildlife.example.org', loading: false, canGoBack: false, canGoForward: false }));
  await p.evaluate(() => (window.__host.calls.length = 0));
  // Pressed anyway (a dimmed tool keeps its place and its focus).
  await p.click('button[aria-label=Back]', { force: true });
  await p.click('button[aria-label=Forward]', { force: true });
  await p.waitForTimeout(100);
  assert.deepEqual(await calls(p, 'navigate'), []);
  // A host that does not say leaves them as they were: usable.
  await p.evaluate(() => window.__brindleEvent('page', { url: 'https://wildlife.example.org/', host: 'wildlife.example.org', loading: false }));
  assert.deepEqual(await state(), [['Back', false, false], ['Forward', false, false]]);
  await p.closeAll();
});

test('the PIN prompts say what their button does, and the title is not the label', async () => {
  const p = await page(withPin({ state: { sites: SITES } }));
  await p.click('.top-actions button:not(.square)');
  assert.equal(await text(p, 'h1'), 'For parents');
  assert.equal(await text(p, 'label[for=pin]'), 'Parent PIN');
  assert.equal(await text(p, 'button[type=submit]'), 'Unlock');
  await p.click('button:has-text("Cancel")');
  await browse(p);
  await p.evaluate(() => window.__brindleEvent('close_requested', null));
  await p.waitForFunction(() => document.activeElement?.id === 'pin');
  assert.equal(await text(p, 'button[type=submit]'), 'Close Brindle');
  await p.closeAll();
});

test('layout: circles in a row at one height, long names and domains end in an ellipsis, rows keep their height', async () => {
  const long = [
    { name: 'Zoo', url: 'https://zoo.example/', domain: 'zoo.example' },
    { name: 'The Museum of Natural History and Science', url: 'https://m.example.org/', domain: 'a-very-long-host-name-for-a-museum.example.org' },
    { name: 'Wildlife', url: 'https://w.example.org/', domain: 'w.example.org' },
  ];
  for (const [width, height] of [[1100, 760], [360, 520]]) {
    const p = await page(withPin({ state: { sites: long } }), { width, height });
    const m = await p.locator('.tile').evaluateAll((tiles) =>
      tiles.map((t) => {
        const [letter, name, domain] = t.children;
        return {
          top: Math.round(t.getBoundingClientRect().top),
          letter: Math.round(letter.getBoundingClientRect().top - t.getBoundingClientRect().top),
          height: Math.round(t.getBoundingClientRect().height),
          nameCut: name.scrollHeight > name.clientHeight + 1,
          domainCut: domain.scrollWidth > domain.clientWidth,
          ellipsis: getComputedStyle(domain).textOverflow,
        };
      }),
    );
    const rows = Map.groupBy ? Map.groupBy(m, (t) => t.top) : new Map(m.map((t) => [t.top, m.filter((u) => u.top === t.top)]));
    for (const row of rows.values()) {
      assert.equal(new Set(row.map((t) => t.letter)).size, 1, `${width}: circles at one height`);
      assert.equal(new Set(row.map((t) => t.height)).size, 1, `${width}: one height per row`);
    }
    assert.equal(m[1].domainCut, true, `${width}: the long domain is cut`);
    assert.equal(m[1].ellipsis, 'ellipsis');
    // A short site's row is no taller for the long one: the same height as a
    // tile of short ones alone.
    assert.ok(m[1].height <= (width > 560 ? 200 : 180), `${width}: ${m[1].height}`);
    // The toolbar shows a short host whole, also at 360.
    await p.click('.tile >> nth=0');
    await p.evaluate(() => window.__brindleEvent('page', { url: 'https://zoo.example/', host: 'zoo.example', loading: false }));
    const host = await p.locator('.where .host').evaluate((e) => ({ text: e.textContent, cut: e.scrollWidth > e.clientWidth }));
    assert.deepEqual(host, { text: 'zoo.example', cut: false }, `${width}: toolbar host`);
    await p.closeAll();
  }
});
