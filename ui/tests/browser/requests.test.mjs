// The child's "Ask a parent" and the parent's list of requests, through the
// real page with a scripted host.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { calls, pageSuite, text, unlockManage } from '../support/page-suite.mjs';
import { withPin } from '../support/fixtures.mjs';

const { page } = pageSuite();

const NOW = Math.floor(Date.now() / 1000);
const DAY = 86400;
const LONG_AGO = Date.UTC(2025, 10, 22, 12) / 1000;
const REQUESTS = [
  { domain: 'xn--bcher-kva.example', shown: 'bücher.example', url: 'https://xn--bcher-kva.example/', from: null, count: 1, first: LONG_AGO, last: LONG_AGO },
  { domain: 'ads.example.com', shown: 'ads.example.com', url: 'https://ads.example.com/x', from: 'wildlife.example.org', count: 2, first: NOW - DAY, last: NOW - DAY },
  { domain: 'museum.example.org', shown: 'museum.example.org', url: 'https://museum.example.org/', from: 'maths.example.com', count: 1, first: NOW, last: NOW },
];
const atNow = {};

async function blockedWhileBrowsing(p, host, url) {
  await p.click('.tile >> nth=0');
  await p.evaluate(() => window.__brindleEvent('page', { url: 'https://wildlife.example.org/owls', host: 'wildlife.example.org', loading: false }));
  await p.evaluate(([h, u]) => window.__brindleEvent('blocked', h, u ? { url: u } : undefined), [host, url]);
  await p.waitForSelector(`.blocked-host:has-text("${host}")`);
}

describe('the blocked card', () => {
  test('Ask a parent records only when pressed, says so calmly and offers Back', async () => {
    const p = await page(withPin());
    await blockedWhileBrowsing(p, 'museum.example.org', 'https://museum.example.org/dinos?x=1');
    // Many refusals, no press: nothing asked.
    for (let i = 0; i < 20; i += 1) {
      await p.evaluate((n) => window.__brindleEvent('blocked', `ad${n}.example.net`, { url: `https://ad${n}.example.net/` }), i);
    }
    await p.evaluate(() => window.__brindleEvent('blocked', 'museum.example.org', { url: 'https://museum.example.org/dinos?x=1' }));
    assert.deepEqual(await calls(p, 'ask_parent'), []);

    await p.click('button:has-text("Ask a parent")');
    await p.waitForSelector('.asked');
    assert.equal(await text(p, '.asked'), 'Asked. A parent will see it next time.');
    assert.deepEqual(await calls(p, 'ask_parent'), [{ url: 'https://museum.example.org/dinos?x=1', from: 'wildlife.example.org' }]);
    assert.equal(await p.locator('button:has-text("Ask a parent")').count(), 0);
    // The way back has the keyboard.
    await p.waitForFunction(() => document.activeElement?.textContent === 'Back to the page');

    // The same host again: the child may press again; the card looks the same.
    await p.evaluate(() => window.__brindleEvent('blocked', 'museum.example.org', { url: 'https://museum.example.org/' }));
    await p.click('button:has-text("Ask a parent")');
    await p.waitForSelector('.asked');
    assert.equal(await p.evaluate(() => window.__host.requests.length), 1);
    assert.equal(await p.evaluate(() => window.__host.requests[0].count), 2);
    await p.closeAll();
  });

  test('without the address there is nothing to ask for; a failure is told', async () => {
    const p = await page(withPin({ failOnce: { ask_parent: 'save_failed' } }));
    await blockedWhileBrowsing(p, 'old.example', null);
    assert.equal(await p.locator('button.ask').count(), 0);
    await p.evaluate(() => window.__brindleEvent('blocked', 'museum.example.org', { url: 'https://museum.example.org/' }));
    await p.click('button.ask');
    await p.waitForSelector('.error:has-text("Couldn\'t save")');
    assert.equal(await p.locator('.asked').count(), 0);
    await p.closeAll();
  });
});

describe('the count on the Parent button', () => {
  test('shows while requests wait, and not once a parent switches it off', async () => {
    const p = await page(withPin({ requests: REQUESTS }), atNow);
    assert.equal(await text(p, '.top-actions .count'), '3');
    assert.match(await p.getAttribute('.top-actions button:not(.square)', 'aria-label'), /Requests waiting: 3/);
    await unlockManage(p);
    await p.waitForSelector('#request-count');
    await p.uncheck('#request-count');
    await p.click('button:has-text("Done")');
    await p.waitForSelector('main.home');
    assert.equal(await p.locator('.count').count(), 0);
    assert.equal(await p.getAttribute('.top-actions button:not(.square)', 'aria-label'), null);
    await p.closeAll();

    const none = await page(withPin());
    assert.equal(await none.locator('.count').count(), 0);
    await none.closeAll();
  });
});

describe('Asked for, on the manage screen', () => {
  test('newest first, readable, from where and when; hidden when empty', async () => {
    const p = await page(withPin({ requests: REQUESTS }), atNow);
    await unlockManage(p);
    await p.waitForSelector('.requests:not([hidden]) li');
    assert.equal(await text(p, '#requests-title'), 'Asked for');
    const rows = await p.locator('.request-list li .grow').allInnerTexts();
    assert.deepEqual(
      rows.map((r) => r.replaceAll('\u200B', '').split('\n').map((l) => l.trim())),
      [
        ['museum.example.org', 'From maths.example.com · today'],
        ['ads.example.com', 'From wildlife.example.org · yesterday'],
        ['bücher.example', 'Nov 22, 2025'],
      ],
    );
    await p.closeAll();

    const empty = await page(withPin());
    await unlockManage(empty);
    await empty.waitForTimeout(50);
    assert.equal(await empty.locator('.requests').isHidden(), true);
    await empty.closeAll();
  });

  test('Add fills the add form; the added site answers the request', async () => {
    const p = await page(withPin({ requests: REQUESTS }), atNow);
    await unlockManage(p);
    await p.click('button[aria-label="Add museum.example.org"]');
    await p.waitForFunction(() => document.activeElement?.id === 'name');
    assert.equal(await p.inputValue('#addr'), 'museum.example.org');
    await p.click('button:has-text("Add site")');
    await p.waitForSelector('.ok-msg:has-text("added")');
    await p.waitForFunction(() => document.querySelectorAll('.request-list li').length === 2);
    assert.deepEqual(await calls(p, 'list_requests'), [{ pin: '1234' }, { pin: '1234' }, { pin: '1234' }]);
    await p.closeAll();
  });

  test('Dismiss and Dismiss all, from the keyboard too', async () => {
    const p = await page(withPin({ requests: REQUESTS }), atNow);
    await unlockManage(p);
    await p.waitForSelector('.request-list li');
    // The screen is drawn again only once the new snapshot is in.
    await p.evaluate(() => window.__host.hold.add('get_state'));
    await p.focus('button[aria-label="Dismiss ads.example.com"]');
    await p.keyboard.press('Enter');
    await p.waitForFunction(() => window.__host.held.some((item) => item.command === 'get_state'));
    assert.equal((await calls(p, 'list_requests')).length, 1);
    await p.evaluate(() => {
      window.__host.hold.delete('get_state');
      window.__host.release('get_state');
    });
    await p.waitForFunction(() => document.querySelectorAll('.request-list li').length === 2);
    assert.deepEqual(await calls(p, 'dismiss_request'), [{ pin: '1234', domain: 'ads.example.com' }]);
    // The keyboard stays in the card.
    await p.waitForFunction(() => document.activeElement?.closest('.requests') !== null);
    await p.click('button:has-text("Dismiss all")');
    await p.waitForFunction(() => document.querySelector('.requests')?.hidden === true);
    assert.deepEqual(await calls(p, 'dismiss_all_requests'), [{ pin: '1234' }]);
    await p.click('button:has-text("Done")');
    await p.waitForSelector('main.home');
    await p.waitForFunction(() => document.querySelector('.count') === null);
    await p.closeAll();
  });
});
