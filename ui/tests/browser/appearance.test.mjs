// Theme, skin, right to left, the toolbar strip and the window widths.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite, unlockManage } from '../support/page-suite.mjs';
import { SITES, manySites, withPin } from '../support/fixtures.mjs';

const { open, page } = pageSuite();
const root = (p, name) => p.evaluate((n) => document.documentElement.getAttribute(n), name);
const box = (p, selector) => p.locator(selector).first().boundingBox();

describe('theme and skin', () => {
  test('no choice on a dark system: sun button, which stores light', async () => {
    const p = await page(withPin(), { colorScheme: 'dark' });
    assert.equal(await root(p, 'data-theme'), 'dark');
    const button = p.locator('.top-actions button.square');
    assert.equal(await button.getAttribute('aria-label'), 'Switch to light mode');
    assert.equal(await button.getAttribute('title'), 'Switch to light mode');
    await button.click();
    assert.equal(await root(p, 'data-theme'), 'light');
    assert.equal(await p.evaluate(() => localStorage.getItem('brindle-theme')), 'light');
    assert.equal(await p.locator('.top-actions button.square').getAttribute('aria-label'), 'Switch to dark mode');
    assert.deepEqual(await p.evaluate(() => window.__host.themes), [null, 'light']);
    assert.deepEqual(await p.evaluate(() => window.__host.backgrounds), ['#121624', '#f5f6fa']);
    await p.closeAll();
  });

  // The host paints the window and both views in it before any page draws.
  test('the host hears the page background, before the state arrives and after every change', async () => {
    const p = await open(withPin({ hold: ['get_state'], storage: { 'brindle-theme': 'dark', 'brindle-skin': 'ocean' } }));
    await p.waitForFunction(() => window.__host.backgrounds.length > 0);
    assert.deepEqual(await p.evaluate(() => window.__host.backgrounds), ['#121624']);
    await p.evaluate(() => window.__host.release('get_state'));
    await unlockManage(p);
    await p.click('#theme [data-value=light]');
    await p.click('.swatch >> nth=2');
    await p.waitForFunction(() => window.__host.backgrounds.length === 3);
    assert.deepEqual(await p.evaluate(() => window.__host.backgrounds), ['#121624', '#f5f6fa', '#f5f6fa']);
    await p.closeAll();
  });

  // Before the page's module runs, the root already has its attributes: the
  // first frame is drawn in the chosen theme.
  test('the first frame is drawn in the stored or the system theme and skin', async () => {
    for (const [storage, colorScheme, theme, skin] of [
      [{ 'brindle-theme': 'dark', 'brindle-skin': 'sunrise' }, 'light', 'dark', 'sunrise'],
      [{}, 'dark', 'dark', 'sandpiper'],
      [{ 'brindle-theme': 'light' }, 'dark', 'light', 'sandpiper'],
    ]) {
      const p = await open(
        {
          storage,
          hold: ['get_state'],
          // Runs before the page: notes the root's attributes when the body
          // first appears, and whether the page's module had run by then.
          watchFirstBody: true,
        },
        { colorScheme },
      );
      const seen = await p.evaluate(() => window.__firstBody);
      assert.deepEqual(seen, { theme, skin, moduleRan: false }, JSON.stringify(storage));
      await p.closeAll();
    }
  });

  test('stored values that mean nothing count as no choice', async () => {
    const p = await page(withPin({ storage: { 'brindle-theme': 'purple', 'brindle-skin': 'neon' } }), { colorScheme: 'dark' });
    assert.equal(await root(p, 'data-theme'), 'dark');
    assert.equal(await root(p, 'data-skin'), 'sandpiper');
    await unlockManage(p);
    assert.deepEqual(await p.locator('#theme [aria-pressed=true]').evaluateAll((bs) => bs.map((b) => b.dataset.value)), ['']);
    assert.equal(await p.locator('.swatch[aria-pressed=true]').innerText(), 'Sandpiper');
    await p.closeAll();
  });

  test('a system change is followed only without a stored choice', async () => {
    const following = await page(withPin());
    await following.emulateMedia({ colorScheme: 'dark' });
    await following.waitForFunction(() => document.documentElement.dataset.theme === 'dark');
    await following.closeAll();

    const fixed = await page(withPin({ storage: { 'brindle-theme': 'light' } }));
    await fixed.emulateMedia({ colorScheme: 'dark' });
    await fixed.waitForTimeout(100);
    assert.equal(await root(fixed, 'data-theme'), 'light');
    await fixed.closeAll();
  });

  test('unreadable storage: the system theme, the Sandpiper skin, and no failure', async () => {
    const p = await page(withPin({ brokenStorage: true }), { colorScheme: 'dark' });
    assert.equal(await root(p, 'data-theme'), 'dark');
    assert.equal(await root(p, 'data-skin'), 'sandpiper');
    await p.click('.top-actions button.square'); // the choice cannot be kept, so nothing changes
    assert.equal(await root(p, 'data-theme'), 'dark');
    assert.deepEqual(p.problems, []);
    await p.closeAll();
  });

  test('skins and themes recolour through the root attributes', async () => {
    const p = await page(withPin({ storage: { 'brindle-skin': 'sunrise', 'brindle-theme': 'dark' } }));
    const navy = () => p.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--navy').trim());
    assert.equal(await navy(), '#b1604a');
    await p.evaluate(() => document.documentElement.setAttribute('data-theme', 'light'));
    assert.equal(await navy(), '#a4553f');
    await p.closeAll();
  });
});

describe('right to left', () => {
  test('Arabic and Urdu mirror the page; the others do not', async () => {
    for (const [languages, dir] of [[['ar-EG'], 'rtl'], [['ur'], 'rtl'], [['fr-CA', 'en'], 'ltr'], [['de-AT'], 'ltr']]) {
      const p = await page(withPin({ languages }));
      assert.equal(await root(p, 'dir'), dir, languages[0]);
      assert.equal(await root(p, 'lang'), languages[0].split('-')[0]);
      await p.closeAll();
    }
  });

  test('in Arabic the arrows turn round and Back sits at the right end', async () => {
    const p = await page(withPin({ languages: ['ar'] }));
    await p.click('.tile >> nth=0');
    await p.evaluate(() => window.__brindleEvent('page', { url: 'https://wildlife.example.org/', host: 'wildlife.example.org', loading: false }));
    const transform = await p.locator('.icon.flip svg').first().evaluate((svg) => getComputedStyle(svg).transform);
    assert.equal(transform, 'matrix(-1, 0, 0, 1, 0, 0)');
    const back = await box(p, 'button.tool >> nth=0');
    assert.ok(back.x > 1000, `back at ${back.x}`);
    await p.closeAll();
  });
});

describe('the toolbar strip', () => {
  for (const width of [1100, 360]) {
    test(`is exactly 56 pixels and nothing scrolls or spills (${width} wide)`, async () => {
      const long = { name: 'Long', url: 'https://a-very-long-host-name-for-a-museum-of-natural-history.example.org/', domain: 'a-very-long-host-name-for-a-museum-of-natural-history.example.org' };
      const p = await page(withPin({ state: { sites: [long] } }), { width, height: 56 });
      await p.click('.tile');
      await p.evaluate((site) => window.__brindleEvent('page', { url: site.url, host: site.domain, loading: false }), long);
      const m = await p.evaluate(() => {
        const bar = document.querySelector('.toolbar');
        return {
          bar: bar.getBoundingClientRect().height,
          scroll: document.scrollingElement.scrollHeight,
          body: document.body.getBoundingClientRect().height,
          spill: bar.scrollWidth - bar.clientWidth,
          toolbarOnly: document.body.classList.contains('toolbar-only'),
        };
      });
      assert.deepEqual(m, { bar: 56, scroll: 56, body: 56, spill: 0, toolbarOnly: true });
      const where = await box(p, '.where');
      assert.ok(where.x + where.width <= width, 'the place indicator stays inside');
      await p.closeAll();
    });
  }
});

describe('window widths', () => {
  const columns = (p) => p.locator('.tile').evaluateAll((ts) => new Set(ts.map((t) => Math.round(t.getBoundingClientRect().left))).size);
  const many = { state: { sites: [...SITES, ...SITES.map((s) => ({ ...s, domain: `x.${s.domain}` }))] } };

  test('at 560 pixels and below: two columns, smaller letters, no list label', async () => {
    for (const [width, expected] of [[360, 2], [560, 2]]) {
      const p = await page(withPin(many), { width, height: 700 });
      assert.equal(await columns(p), expected);
      assert.equal((await box(p, '.tile-letter')).width, 52);
      await p.click('.tile >> nth=0');
      assert.equal(await p.isVisible('.where .ok'), false);
      await p.closeAll();
    }
    const wide = await page(withPin(many), { width: 561, height: 700 });
    assert.equal((await box(wide, '.tile-letter')).width, 64);
    await wide.closeAll();
  });

  test('tiles stand in equal columns: a short last line keeps their width, a line takes its tallest tile', async () => {
    // Seven sites leave a short last line at each of these widths, and one
    // long name makes the first line taller than the others.
    const sites = manySites(7);
    sites[1] = { ...sites[1], name: 'A long name that takes two or three lines in a tile' };
    for (const [width, columns] of [[360, 2], [700, 3], [800, 4], [1300, 5]]) {
      const p = await page(withPin({ state: { sites } }), { width, height: 1400 });
      const tiles = await p.locator('.tile').evaluateAll((ts) =>
        ts.map((t) => {
          const r = t.getBoundingClientRect();
          return { left: Math.round(r.left), top: Math.round(r.top), width: r.width, height: r.height };
        }),
      );
      assert.equal(new Set(tiles.map((t) => t.left)).size, columns, `columns at ${width}`);
      for (const tile of tiles) {
        assert.ok(Math.abs(tile.width - tiles[0].width) < 0.5, `tile widths at ${width}: ${tile.width} and ${tiles[0].width}`);
        const line = tiles.filter((t) => t.top === tile.top);
        assert.ok(line.every((t) => Math.abs(t.height - tile.height) < 0.5), `heights in a line at ${width}`);
      }
      assert.ok(tiles[1].height > tiles.at(-1).height, `the long name's line is taller at ${width}`);
      await p.closeAll();
    }
  });

  test('the portrait shows from 1000 pixels, beside the tiles and the banner', async () => {
    const narrow = await page(withPin(), { width: 999, height: 760 });
    assert.equal(await narrow.isVisible('.portrait'), false);
    await narrow.closeAll();
    for (const width of [1000, 1100, 1600]) {
      const p = await page(withPin({ ...many, update: { version: '0.3.0' } }), { width, height: 760 });
      await p.waitForSelector('.card.update');
      const portrait = await box(p, '.portrait');
      assert.equal(portrait.y, 96);
      for (const selector of ['.tiles', '.card.update']) {
        const b = await box(p, selector);
        assert.ok(b.x + b.width < portrait.x, `${selector} ends before the portrait at ${width}`);
      }
      await p.closeAll();
    }
  });
});
